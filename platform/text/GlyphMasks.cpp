// Glyph masks read back from cairo: the glyph drawn once in white and once in black onto clear
// pixels. A coverage mask gives alpha a with (a, a, a) and (0, 0, 0) for colour; anything else
// is a glyph cairo paints in colours of its own.
#include "platform/text/GlyphMasks.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Ink is looked for this far beyond the box cairo's extents give; ink on the outermost ring
// means the box was wrong, and the glyph is left to cairo.
constexpr int margin = 4;
constexpr int largest = 2048;  // a glyph box beyond this many pixels a side is left to cairo

struct Drawn {
  cairo_surface_t* surface;
  const std::uint32_t* pixel(int x, int y) const {
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(data + std::intptr_t(y) * stride) + x;
  }
};

cairo_surface_t* drawGlyph(cairo_scaled_font_t* font, std::uint32_t index, int width, int height, double penX,
                           double penY, double shade) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_scaled_font(cr, font);
  cairo_set_source_rgb(cr, shade, shade, shade);
  cairo_glyph_t g{index, penX, penY};
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

GlyphMask* readMask(cairo_scaled_font_t* font, std::uint32_t index) {
  auto* mask = new GlyphMask;
  cairo_glyph_t g{index, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font, &g, 1, &e);
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS || !std::isfinite(e.x_bearing) ||
      !std::isfinite(e.y_bearing) || !std::isfinite(e.width) || !std::isfinite(e.height) ||
      e.width > largest || e.height > largest || std::fabs(e.x_bearing) > largest ||
      std::fabs(e.y_bearing) > largest)
    return mask;
  int left = int(std::floor(e.x_bearing)) - margin;
  int top = int(std::floor(e.y_bearing)) - margin;
  int width = int(std::ceil(e.x_bearing + e.width)) + margin - left;
  int height = int(std::ceil(e.y_bearing + e.height)) + margin - top;
  Drawn white{drawGlyph(font, index, width, height, -left, -top, 1)};
  Drawn black{drawGlyph(font, index, width, height, -left, -top, 0)};
  bool plain = cairo_surface_status(white.surface) == CAIRO_STATUS_SUCCESS &&
               cairo_surface_status(black.surface) == CAIRO_STATUS_SUCCESS;
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (int y = 0; plain && y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t w = *white.pixel(x, y), b = *black.pixel(x, y);
      std::uint32_t a = w >> 24;
      if (w != a * 0x01010101u || b != a << 24) {
        plain = false;
        break;
      }
      if (!a)
        continue;
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
        plain = false;
        break;
      }
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x + 1);
      y1 = std::max(y1, y + 1);
    }
  if (plain) {
    mask->plain = true;
    if (x0 < x1) {
      mask->left = left + x0;
      mask->top = top + y0;
      mask->width = x1 - x0;
      mask->height = y1 - y0;
      mask->stride = (mask->width + 7) / 8 * 8;
      mask->coverage.assign(std::size_t(mask->stride) * std::size_t(mask->height), 0);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          mask->coverage[std::size_t(y - y0) * std::size_t(mask->stride) + std::size_t(x - x0)] =
              std::uint8_t(*white.pixel(x, y) >> 24);
    }
  }
  cairo_surface_destroy(white.surface);
  cairo_surface_destroy(black.surface);
  return mask;
}

}  // namespace

GlyphMasks::~GlyphMasks() {
  for (auto& p : pages_) {
    Page* page = p.load(std::memory_order_relaxed);
    if (!page)
      continue;
    for (auto& m : page->masks)
      delete m.load(std::memory_order_relaxed);
    delete page;
  }
}

const GlyphMask* GlyphMasks::make(cairo_scaled_font_t* font, std::uint32_t index) {
  std::lock_guard hold(lock_);
  Page* page = pages_[index / pageSize].load(std::memory_order_acquire);
  if (!page) {
    page = new Page;
    pages_[index / pageSize].store(page, std::memory_order_release);
  }
  auto& slot = page->masks[index % pageSize];
  if (const GlyphMask* made = slot.load(std::memory_order_acquire))
    return made;
  const GlyphMask* mask = readMask(font, index);
  slot.store(mask, std::memory_order_release);
  return mask;
}

}  // namespace platform
