// Colour arithmetic, path extents and hit tests of map items (MapStyle.h).
#include "drawing/map/MapStyle.h"

#include <cmath>

#include "drawing/Cairo.h"

namespace map_style {

uint32_t mix(uint32_t a, uint32_t b, uint32_t percent) {
  int64_t p = percent > 100 ? 100 : percent;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int64_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Signed 64-bit operands let the difference go below zero: from 200 to 101 at 50 percent the
    // step is -99 x 50 / 100 = -49, giving 151.
    int64_t c = ca + (cb - ca) * p / 100;
    c = c < 0 ? 0 : c > 255 ? 255 : c;
    out |= uint32_t(c) << shift;
  }
  return out;
}

uint32_t lighten(uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t channel = (c >> shift) & 0xFF;
    // The remaining distance to 255 is halved and rounded down: channel 0 gives 255 - 127 = 128,
    // and 255 stays 255.
    out |= (255 - (255 - channel) * 50 / 100) << shift;
  }
  return out;
}

void setSourceColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       ((color >> 16) & 0xFF) / 255.0);
}

namespace {

Rect roundOut(double x1, double y1, double x2, double y2) {
  // Empty only when neither side has a length, so a flat line keeps its area: (0, 5) to (10, 5)
  // becomes (-1, 4) to (11, 6).
  if (!(x2 > x1) && !(y2 > y1))
    return Rect();
  return Rect(int32_t(std::floor(x1)) - 1, int32_t(std::floor(y1)) - 1, int32_t(std::ceil(x2)) + 1,
              int32_t(std::ceil(y2)) + 1);
}

}  // namespace

Rect fillExtents(cairo_path_t const* path) {
  if (!path)
    return Rect();
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  double x1, y1, x2, y2;
  cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  return roundOut(x1, y1, x2, y2);
}

Rect strokeExtents(cairo_path_t const* path, double lineWidth) {
  if (!path)
    return Rect();
  cairo_t* cr = getScratchCairo();
  // The saved state brings back the line width afterwards; cairo does not save the path with it,
  // so the path is cleared by hand.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_set_line_width(cr, lineWidth);
  double x1, y1, x2, y2;
  cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  cairo_restore(cr);
  return roundOut(x1, y1, x2, y2);
}

bool pathsHold(double x, double y, cairo_path_t const* first, cairo_path_t const* second) {
  if (!first && !second)
    return false;
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  if (first)
    cairo_append_path(cr, first);
  if (second)
    cairo_append_path(cr, second);
  // Both paths are filled as one, so their winding counts add up at the point.
  bool inside = cairo_in_fill(cr, x, y);
  cairo_new_path(cr);
  return inside;
}

cairo_path_t* takePath(cairo_t* cr) {
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  // A failed copy is still an object with a status, so it is destroyed here and callers test only
  // for null.
  if (path && (path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0)) {
    cairo_path_destroy(path);
    return nullptr;
  }
  return path;
}

}  // namespace map_style
