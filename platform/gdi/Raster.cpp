// Pixel access to a context's target and the raster operations on pixel words.
#include "platform/gdi/Raster.h"

#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::raster {

// Each set bit of the table adds the pixels' bits that match one of the four pen and destination
// combinations, over the whole word at once. R2_XORPEN is 7, so the table is 6 (bits 1 and 2):
// ~pen & dest | pen & ~dest, which is XOR.
std::uint32_t rop2(int mode, std::uint32_t pen, std::uint32_t dest) {
  // The mode minus one is a truth table over (pen bit, destination bit): bit (2 * p + d).
  unsigned table = unsigned(mode - 1) & 15;
  std::uint32_t result = 0;
  if (table & 1)
    result |= ~pen & ~dest;
  if (table & 2)
    result |= ~pen & dest;
  if (table & 4)
    result |= pen & ~dest;
  if (table & 8)
    result |= pen & dest;
  // The complements also disturb the top byte, so it is forced back to 0xFF whatever the mode.
  return 0xFF000000u | (result & 0x00FFFFFFu);
}

// Without a surface or a clip, data_ stays null and clipCount_ zero, so the drawing methods find
// no rectangle and touch no memory.
Pixels::Pixels(DeviceContext& dc) : dc_(dc) {
  if (!dc.surface || !dc.clip)
    return;
  // Pending cairo drawing has to reach the memory before it is read or written directly; the
  // destructor's mark_dirty is the other half of this pair.
  cairo_surface_flush(dc.surface);
  data_ = cairo_image_surface_get_data(dc.surface);
  stride_ = cairo_image_surface_get_stride(dc.surface);
  width_ = cairo_image_surface_get_width(dc.surface);
  height_ = cairo_image_surface_get_height(dc.surface);
  int n = cairo_region_num_rectangles(dc.clip);
  RECT* out = few_;
  if (n > int(std::size(few_))) {
    // clip_ will point into this storage, so many_ must not be resized afterwards.
    many_.resize(std::size_t(n));
    out = many_.data();
  }
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(dc.clip, i, &c);
    // Cropping to the surface here is what lets row() and the loops go without bounds checks: x =
    // -5 with width 20 on a surface 10 wide becomes 0 to 10.
    RECT r{std::max(c.x, 0), std::max(c.y, 0), std::min(c.x + c.width, width_),
           std::min(c.y + c.height, height_)};
    // Rectangles wholly off the surface are dropped, so clipCount_ can end up below n.
    if (r.left < r.right && r.top < r.bottom)
      out[clipCount_++] = r;
  }
  clip_ = out;
}

Pixels::~Pixels() {
  if (data_)
    cairo_surface_mark_dirty(dc_.surface);
}

bool Pixels::visible(int x, int y) const {
  for (const RECT* c = clip_; c != clip_ + clipCount_; ++c)
    if (x >= c->left && x < c->right && y >= c->top && y < c->bottom)
      return true;
  return false;
}

namespace {

// One row of pixels set to one word, sixteen bytes a store where the machine has them (a
// plain loop of word stores was slower than cairo's fills).
void fillSpan(std::uint32_t* p, int n, std::uint32_t pixel) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(int(pixel));
  // A span of 23 takes one pass here, one four-pixel store below and three single words. The
  // stores are the unaligned kind because a span may start at any pixel.
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 8), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 12), four);
  }
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
#endif
  for (; i < n; ++i)
    p[i] = pixel;
}

}  // namespace

void Pixels::fill(const RECT& r, std::uint32_t pixel) {
  forEachClipped(r, [&](const RECT& part) {
    for (int y = part.top; y < part.bottom; ++y)
      fillSpan(row(y) + part.left, part.right - part.left, pixel);
  });
}

void fillSolid(DeviceContext& dc, const RECT& surfaceRect, COLORREF color) {
  Pixels px(dc);
  px.fill(surfaceRect, pixelOf(color));
}

void Pixels::plot(int x, int y, std::uint32_t pen, int mode) {
  if (!visible(x, y))
    return;
  std::uint32_t& p = row(y)[x];
  p = mode == R2_COPYPEN ? pen : rop2(mode, pen, p);
}

void Pixels::apply(const RECT& r, std::uint32_t pen, int mode) {
  if (mode == R2_COPYPEN) {
    fill(r, pen);
    return;
  }
  // The clip's rectangles do not overlap, so each pixel is combined once; a second XOR would undo
  // the first.
  forEachClipped(r, [&](const RECT& part) {
    for (int y = part.top; y < part.bottom; ++y) {
      std::uint32_t* p = row(y);
      for (int x = part.left; x < part.right; ++x)
        p[x] = rop2(mode, pen, p[x]);
    }
  });
}

void Pixels::invert(int x, int y) {
  // Flips the colour bits and leaves the top byte, so a second call restores the pixel.
  if (visible(x, y))
    row(y)[x] ^= 0x00FFFFFFu;
}

namespace {

// A pattern pixel as painted: monochrome patterns take the context's colours.
std::uint32_t patternPixel(const DeviceContext& dc, const GdiObject& bitmap, int px, int py) {
  const auto* data = cairo_image_surface_get_data(bitmap.surface);
  int stride = cairo_image_surface_get_stride(bitmap.surface);
  // The stride is in bytes, so the row is found before the cast and px then counts words. Callers
  // keep px and py inside the bitmap.
  std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + std::intptr_t(py) * stride)[px];
  if (bitmap.monochrome())
    return pixelOf((v & 0xFFFFFF) ? dc.background : dc.text);
  return 0xFF000000u | v;
}

}  // namespace

bool fillWithBrush(DeviceContext& dc, const RECT& logical, HBRUSH brush) {
  COLORREF color;
  if (brushColor(brush, &color)) {
    fillSolid(dc, dc.toSurface(logical), color);
    return true;
  }
  GdiObject* b = findGdiObjectPlain(brush, GdiObject::Kind::Brush);
  if (!b)
    return false;
  if (b->hollow || !b->pattern)
    return true;
  const GdiObject& pat = *b->pattern;
  if (pat.width <= 0 || pat.height <= 0)
    return true;
  cairo_surface_flush(pat.surface);
  // The pattern's (0, 0) sits at the brush origin, in the context's device units.
  int ox = dc.deviceOrigin.x + dc.brushOrg.x, oy = dc.deviceOrigin.y + dc.brushOrg.y;
  Pixels px(dc);
  px.forEachClipped(dc.toSurface(logical), [&](const RECT& part) {
    for (int y = part.top; y < part.bottom; ++y) {
      // C++ remainders take the dividend's sign, so the height is added and the remainder taken
      // again: y = 3, oy = 5, height 8 gives -2, then 6.
      int py = ((y - oy) % pat.height + pat.height) % pat.height;
      std::uint32_t* out = px.row(y);
      for (int x = part.left; x < part.right; ++x) {
        int pxx = ((x - ox) % pat.width + pat.width) % pat.width;
        out[x] = patternPixel(dc, pat, pxx, py);
      }
    }
  });
  return true;
}

}  // namespace platform::raster
