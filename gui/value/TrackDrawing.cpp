// The track controls' shared drawing: the session's chart font and colours, safe pixels, the
// marker passes and snapping.
#include "gui/value/TrackDrawing.h"

#include <cmath>

#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/FontManager.h"
#include "platform/WinUser.h"

namespace track {

namespace {

void channels(COLORREF c, double (&rgb)[3]) {
  rgb[0] = double(c & 0xFF) / 255;
  rgb[1] = double((c >> 8) & 0xFF) / 255;
  rgb[2] = double((c >> 16) & 0xFF) / 255;
}

}  // namespace

Style styleOf(Session* session) {
  Style style;
  channels(GetSysColor(COLOR_BTNFACE), style.face);
  Config* config = session ? session->getConfig() : nullptr;
  FontManager* fonts = session ? getFontManager(session) : nullptr;
  if (!config || !fonts)
    return style;
  channels(config->chartTextColor, style.text);
  style.font = fonts->getFontForRecord(config->chartFont);
  if (style.font)
    style.unit = pixel(style.font->getHeight());
  return style;
}

int pixel(double v) {
  // Far beyond any window, and far inside int: sums of a few of them stay valid.
  constexpr double limit = 1 << 24;
  if (std::isnan(v))
    return 0;
  return int(std::trunc(std::fmax(-limit, std::fmin(limit, v))));
}

void setColor(cairo_t* cr, double const (&rgb)[3]) {
  cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
}

void markerPath(cairo_t* cr, int x, int h, int tip, int shoulder, int top) {
  cairo_move_to(cr, x, tip);
  cairo_line_to(cr, x + h, shoulder);
  cairo_line_to(cr, x + h, top);
  cairo_line_to(cr, x - h, top);
  cairo_line_to(cr, x - h, shoulder);
  cairo_close_path(cr);
}

bool snap(int x, int unit, double scale, double min, double step, double* value) {
  if (scale == 0 || !std::isfinite(scale) || step == 0)
    return false;
  double steps = std::trunc((double(x - unit) / scale + min) / step + 0.5);
  *value = step * steps;
  return std::isfinite(*value);
}

}  // namespace track
