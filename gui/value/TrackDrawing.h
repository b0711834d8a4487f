// What the track bar and the track select share (internal): the chart font and colours of the
// session, the unit every size derives from, pixel arithmetic that never overflows, the marker
// passes and the snapping of a mouse position to the step.
#pragma once

#include <cairo.h>

#include "base/RefPtr.h"
#include "drawing/FontFace.h"
#include "gui/draw/Geometry.h"

class Session;

namespace track {

// The session's chart font and colours. Without a font (no session, no configuration, no font
// manager) the unit is 0 and only the background is drawn.
struct Style {
  ref_ptr<ScaledFont> font;
  int unit = 0;  // the font's height, truncated
  double text[3] = {0, 0, 0};
  double face[3] = {0, 0, 0};
};
Style styleOf(Session* session);

// A coordinate as an int: truncated toward zero, held inside the coordinates a window can have
// (a value far off the scale, infinite or not a number must not overflow the conversion).
int pixel(double v);

void setColor(cairo_t* cr, double const (&rgb)[3]);
void line(cairo_t* cr, double x1, double y1, double x2, double y2);
// The closed path of a marker at x pointing at `tip` (y), its body between `top` and `shoulder`:
// (x, tip), (x + h, shoulder), (x + h, top), (x - h, top), (x - h, shoulder).
void markerPath(cairo_t* cr, int x, int h, int tip, int shoulder, int top);
// The three passes of a marker or the bar over the current path builder: outlined in the text
// colour, outlined white one pixel up and left, filled with the face colour half a pixel up and
// left; the origin is where it was afterwards.
template <class Path>
void threePasses(cairo_t* cr, Style const& style, Path path) {
  path();
  setColor(cr, style.text);
  cairo_stroke(cr);
  cairo_translate(cr, -1, -1);
  path();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  cairo_translate(cr, 0.5, 0.5);
  path();
  setColor(cr, style.face);
  cairo_fill(cr);
  cairo_translate(cr, 0.5, 0.5);
}

// step * trunc(((x - unit) / scale + min) / step + 0.5); false for a scale of 0 (a range of one
// value, or nothing laid out yet), where no position names a value.
[[nodiscard]] bool snap(int x, int unit, double scale, double min, double step, double* value);

}  // namespace track
