// The glyph compositing: pixman's OVER of a solid opaque colour through an 8-bit mask, channel
// by channel with its rounding (x * a / 255 as (t + (t >> 8)) >> 8 with t = x * a + 128), each
// pixel within the clip's rectangles.
#include "platform/text/GlyphBlit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/WinUser.h"
#include "platform/gdi/Raster.h"
#include "platform/text/GlyphMasks.h"

namespace platform {
namespace {

// Four 8-bit channels each times a / 255, rounded as pixman rounds.
inline std::uint32_t mulChannels(std::uint32_t x, std::uint32_t a) {
  std::uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Four 8-bit channels added, each saturating at 255.
inline std::uint32_t addChannels(std::uint32_t x, std::uint32_t y) {
  std::uint32_t rb = (x & 0x00FF00FFu) + (y & 0x00FF00FFu);
  rb = (rb | (0x01000100u - ((rb >> 8) & 0x00010001u))) & 0x00FF00FFu;
  std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) + ((y >> 8) & 0x00FF00FFu);
  ag = (ag | (0x01000100u - ((ag >> 8) & 0x00010001u))) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// `colour` (opaque) over `dest` through coverage m: the colour times m plus the destination
// times 255 - m, which is the colour itself at 255 and the destination at 0.
inline std::uint32_t over(std::uint32_t colour, std::uint32_t m, std::uint32_t dest) {
  return addChannels(mulChannels(dest, 255 - m), mulChannels(colour, m));
}

// Four pixels, four at a time in 16-bit lanes, with the same rounding ((t * 257) >> 16 is
// (t + (t >> 8)) >> 8 for every t here).
#if defined(__SSE2__)
inline void overFour(std::uint32_t* d, std::uint32_t four, std::uint32_t colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i spread = _mm_set1_epi16(0x0101);
  const __m128i full = _mm_set1_epi16(0xFF);
  const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
  auto times = [&](__m128i a, __m128i b) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(a, b), half), spread);
  };
  __m128i cover = _mm_cvtsi32_si128(int(four));
  cover = _mm_unpacklo_epi8(cover, cover);
  cover = _mm_unpacklo_epi16(cover, cover);
  __m128i coverLow = _mm_unpacklo_epi8(cover, zero), coverHigh = _mm_unpackhi_epi8(cover, zero);
  __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i low =
      _mm_add_epi16(times(_mm_unpacklo_epi8(dest, zero), _mm_sub_epi16(full, coverLow)), times(c, coverLow));
  __m128i high = _mm_add_epi16(times(_mm_unpackhi_epi8(dest, zero), _mm_sub_epi16(full, coverHigh)),
                               times(c, coverHigh));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(low, high));
}
#else
inline void overFour(std::uint32_t* d, std::uint32_t four, std::uint32_t colour) {
  for (int i = 0; i < 4; ++i, four >>= 8)
    if (four & 0xFF)
      d[i] = over(colour, four & 0xFF, d[i]);
}
#endif

// A span of `n` pixels through `n` coverages, blank and full groups of four taken whole. Inlined
// in each loop, whose colour constants then stay in registers across a glyph's rows.
[[gnu::always_inline]] inline void overSpan(std::uint32_t* d, const std::uint8_t* m, int n,
                                            std::uint32_t colour) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, m + i, 4);
    if (four == 0)
      continue;
    if (four == 0xFFFFFFFFu) {
      std::fill(d + i, d + i + 4, colour);
      continue;
    }
    overFour(d + i, four, colour);
  }
  // The last one to three pixels one by one: gathering them for the four-pixel step would read
  // back bytes just stored one at a time, which stalls.
  for (; i < n; ++i)
    if (m[i])
      d[i] = over(colour, m[i], d[i]);
}

// Eight coverages added into eight, each saturating at 255.
inline void addEight(std::uint8_t* to, const std::uint8_t* from) {
#if defined(__SSE2__)
  __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to));
  __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_adds_epu8(a, b));
#else
  for (int i = 0; i < 8; ++i)
    to[i] = std::uint8_t(std::min(255, to[i] + from[i]));
#endif
}

struct Placed {
  const GlyphMask* mask;
  int x;  // surface pixel of the mask's top-left corner
  int y;
};

struct Destination {
  unsigned char* data;
  int stride;
  std::uint32_t colour;
  std::uint32_t* row(int y, int x) const {
    return reinterpret_cast<std::uint32_t*>(data + std::intptr_t(y) * stride) + x;
  }
};

// The clip's rectangle i within `shown`; false when they do not meet.
bool clipPart(const GlyphTarget& target, int i, const RECT& shown, RECT* part) {
  cairo_rectangle_int_t c;
  cairo_region_get_rectangle(target.clip, i, &c);
  *part = RECT{c.x, c.y, c.x + c.width, c.y + c.height};
  return IntersectRect(part, part, &shown);
}

// Glyphs apart: each pixel takes its one glyph's coverage, laid from the glyph's own mask.
void layApart(const std::vector<Placed>& placed, const GlyphTarget& target, const RECT& shown,
              const Destination& pixels) {
  int n = cairo_region_num_rectangles(target.clip);
  for (int i = 0; i < n; ++i) {
    RECT part;
    if (!clipPart(target, i, shown, &part))
      continue;
    for (const Placed& p : placed) {
      RECT g{p.x, p.y, p.x + p.mask->width, p.y + p.mask->height};
      if (!IntersectRect(&g, &g, &part))
        continue;
      // A glyph whose padding to whole groups of four stays in the part goes four at a time: the
      // padding's coverage is zero and leaves its pixels as they are.
      int span = g.right - g.left;
      int padded = (span + 3) & ~3;
      if (g.left == p.x && g.right == p.x + p.mask->width && g.left + padded <= part.right)
        span = padded;
      for (int y = g.top; y < g.bottom; ++y)
        overSpan(pixels.row(y, g.left),
                 p.mask->coverage.data() + std::intptr_t(y - p.y) * p.mask->stride + (g.left - p.x), span,
                 pixels.colour);
    }
  }
}

// Glyphs that may overlap: the saturated sum of their coverages over the part that can show, as
// cairo makes when it sees glyphs overlap (where they do not, the sum is that coverage), laid
// through the clip.
void laySummed(const std::vector<Placed>& placed, const GlyphTarget& target, const RECT& shown,
               const Destination& pixels) {
  // Each row has eight spare bytes after it: a glyph's last group of eight may reach past the
  // shown part, and lands there.
  int sumWidth = shown.right - shown.left;
  int sumStride = sumWidth + 8;
  thread_local std::vector<std::uint8_t> sum;
  sum.assign(std::size_t(sumStride) * std::size_t(shown.bottom - shown.top), 0);
  // Added, the even glyphs go first, then the odd ones: a glyph reading back the bytes its
  // neighbour has just written would wait for them, at every row. The sum is the same in any order.
  std::size_t firstPass = (placed.size() + 1) / 2;
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const Placed& p = placed[k < firstPass ? 2 * k : 2 * (k - firstPass) + 1];
    RECT g{p.x, p.y, p.x + p.mask->width, p.y + p.mask->height};
    if (!IntersectRect(&g, &g, &shown))
      continue;
    // A glyph whole across goes in groups of eight, its padding adding nothing; a glyph cut at a
    // side goes byte by byte.
    bool whole = g.left == p.x && g.right == p.x + p.mask->width;
    for (int y = g.top; y < g.bottom; ++y) {
      std::uint8_t* to = sum.data() + std::intptr_t(y - shown.top) * sumStride + (g.left - shown.left);
      const std::uint8_t* from =
          p.mask->coverage.data() + std::intptr_t(y - p.y) * p.mask->stride + (g.left - p.x);
      if (whole) {
        for (int x = 0; x < p.mask->width; x += 8)
          addEight(to + x, from + x);
        continue;
      }
      for (int x = 0; x < g.right - g.left; ++x)
        to[x] = std::uint8_t(std::min(255, to[x] + from[x]));
    }
  }
  int n = cairo_region_num_rectangles(target.clip);
  for (int i = 0; i < n; ++i) {
    RECT part;
    if (!clipPart(target, i, shown, &part))
      continue;
    for (int y = part.top; y < part.bottom; ++y)
      overSpan(pixels.row(y, part.left),
               sum.data() + std::intptr_t(y - shown.top) * sumStride + (part.left - shown.left),
               part.right - part.left, pixels.colour);
  }
}

constexpr double farthest = 1 << 24;  // positions beyond this are left to cairo

}  // namespace

bool plainGlyphTarget(cairo_t* cr, cairo_surface_t* surface, const cairo_region_t* clip,
                      GlyphTarget* target) {
  if (!cr || !surface || !clip || cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || cairo_get_target(cr) != surface ||
      cairo_get_group_target(cr) != surface || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
    return false;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
    return false;
  double ox, oy, sx, sy;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  cairo_surface_get_device_scale(surface, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1 || m.yx != 0 || m.xy != 0 || m.yy != 1 || std::fabs(m.x0) > farthest ||
      std::fabs(m.y0) > farthest || m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0))
    return false;
  target->surface = surface;
  target->clip = clip;
  target->limited = false;
  target->dx = int(m.x0);
  target->dy = int(m.y0);
  return true;
}

bool blitGlyphs(const GlyphTarget& target, FontFace& face, const cairo_glyph_t* glyphs,
                const std::uint32_t* faces, std::size_t count, COLORREF colour) {
  thread_local std::vector<Placed> placed;
  placed.clear();
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  bool overlap = false;
  for (std::size_t i = 0; i < count; ++i) {
    double gx = glyphs[i].x, gy = glyphs[i].y;
    if (!(std::fabs(gx) <= farthest && std::fabs(gy) <= farthest) || gx != std::floor(gx) ||
        gy != std::floor(gy))
      return false;
    FontFace& drawing = face.faceOf(FontFace::Glyph{0, 0, faces ? faces[i] : 0});
    const GlyphMask* mask = drawing.glyphMask(std::uint32_t(glyphs[i].index));
    if (!mask || !mask->plain)
      return false;
    if (mask->width == 0)
      continue;
    int x = int(gx) + target.dx + mask->left, y = int(gy) + target.dy + mask->top;
    // Inks that may share pixels are added; apart, each is laid from its own mask.
    if (x < box.right)
      overlap = true;
    placed.push_back(Placed{mask, x, y});
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
    box.right = std::max<LONG>(box.right, x + mask->width);
    box.bottom = std::max<LONG>(box.bottom, y + mask->height);
  }
  if (placed.empty())
    return true;
  int width = cairo_image_surface_get_width(target.surface);
  int height = cairo_image_surface_get_height(target.surface);
  // Only what the clip lets through is laid: a long text cut by its window draws a few glyphs.
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(target.clip, &extents);
  RECT shown = box;
  RECT surface{0, 0, width, height};
  RECT clipBox{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
  if (!IntersectRect(&shown, &shown, &surface) || !IntersectRect(&shown, &shown, &clipBox) ||
      (target.limited && !IntersectRect(&shown, &shown, &target.limit)))
    return true;
  cairo_surface_flush(target.surface);
  Destination pixels{cairo_image_surface_get_data(target.surface),
                     cairo_image_surface_get_stride(target.surface), raster::pixelOf(colour)};
  if (overlap)
    laySummed(placed, target, shown, pixels);
  else
    layApart(placed, target, shown, pixels);
  cairo_surface_mark_dirty_rectangle(target.surface, shown.left, shown.top, shown.right - shown.left,
                                     shown.bottom - shown.top);
  return true;
}

}  // namespace platform
