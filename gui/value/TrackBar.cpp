// TrackBar: normalising, drawing, the mouse and the wheel; TrackField.
#include "gui/value/TrackBar.h"

#include <cmath>

#include "drawing/TextOps.h"
#include "gui/draw/DC.h"
#include "gui/value/TrackDrawing.h"
#include "gui/window/WindowClasses.h"

// The drawer part: paints double-buffered and calls back the track bar's draw.
class TrackBar::Painter final : public Drawer {
 public:
  // The owner is a plain pointer because the track bar already holds the painter by reference; a
  // counted pointer back would keep both alive.
  explicit Painter(TrackBar* owner) : owner_(owner) {}
  void draw(cairo_t* cr, Point size) override {
    if (owner_)
      owner_->draw(cr, size);
  }
  // The track bar goes first: a paint still under way draws nothing more.
  TrackBar* owner_;
};

namespace {

// Positions in value_. normalize makes sure all five exist, so the code below indexes without
// checking the size.
enum : unsigned { barMin = 0, barMax = 1, low = 2, high = 3, barStep = 4 };

}  // namespace

TrackBar::TrackBar(IBase* parent, AxisLabelLayout* layout, Session* session)
    : layout_(layout), session_(session), painter_(new Painter(this)) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
  // Turns the empty vector into 0, 0, 0, 0, 1, so that it can be indexed before the first
  // setValue.
  normalize(value_);
}

TrackBar::~TrackBar() {
  painter_->owner_ = nullptr;
}

// The order of the tests matters, since later ones use bounds settled by earlier ones. For example
// 10, 5, 0, 20, 0 first gets the maximum 10, then low 10, then high 10 and at last the step 1.
void TrackBar::normalize(vector<double>& v) {
  while (v.size() < 5)
    v.push_back(0.0);
  if (v[barMin] > v[barMax])
    v[barMax] = v[barMin];
  if (v[barMin] > v[low])
    v[low] = v[barMin];
  if (v[high] > v[barMax])
    v[high] = v[barMax];
  if (v[low] > v[high])
    v[high] = v[low];
  if (v[barStep] == 0)
    v[barStep] = 1.0;
}

void TrackBar::setValue(void const* value) {
  auto const& given = *static_cast<vector<double> const*>(value);
  value_ = given;
  normalize(value_);
  // Padding counts as a difference: for 0, 10, 2, 5 the sizes are 4 and 5, so the change fires and
  // its listeners can fetch the completed vector.
  bool same = value_.size() == given.size();
  for (unsigned i = 0; same && i < given.size(); ++i)
    same = value_[i] == given[i];
  if (!same)
    fireChange();
  if (window_)
    window_->invalidate(false);
}

void TrackBar::getValue(void* value) {
  *static_cast<vector<double>*>(value) = value_;
}

int TrackBar::unit() {
  return track::styleOf(session_).unit;
}

// Heights are multiples of the unit u. With u = 12 the markers reach from 18 down to their tips at
// 30, the bar from 30 to 42, the track lies at 36, the ticks end at 48 and the labels stand on the
// baseline 60.
void TrackBar::draw(cairo_t* cr, Point size) {
  track::Style style = track::styleOf(session_);
  int W = size.x;
  track::setColor(cr, style.face);
  cairo_paint(cr);
  if (!style.font)
    return;
  cairo_set_scaled_font(cr, style.font->getCairoFont());
  int u = style.unit, h = u / 2;
  cairo_set_line_width(cr, 1);
  // Cairo centres a line on its coordinate; the half pixel makes one-pixel lines at whole
  // coordinates fill whole pixels instead of blurring over two.
  cairo_translate(cr, 0.5, 0.5);

  // The track: a white line under one in the text colour.
  cairo_set_source_rgb(cr, 1, 1, 1);
  track::line(cr, u, 3 * u + 1, W - u, 3 * u + 1);
  cairo_stroke(cr);
  track::setColor(cr, style.text);
  track::line(cr, u, 3 * u, W - u, 3 * u);
  cairo_stroke(cr);

  // If the labels cannot be laid out, the picture ends with the bare track, and the drawn minimum
  // and scale stay those of the last successful layout.
  if (!layout_ || !layout_->layout(value_[barMin], value_[barMax], u, W - 2 * u, u, style.font, true))
    return;
  double min = layout_->getMin(), scale = layout_->getScale();
  drawnMin_ = min;
  drawnMax_ = layout_->getMax();
  drawnScale_ = scale;
  // The offset is truncated before the margin u is added, just as onLButtonDown does it, so hit
  // boxes and markers agree. With u = 12, min 0 and scale 2.5, the value 7 lands at 12 + 17 = 29.
  auto x = [&](double v) { return u + track::pixel((v - min) * scale); };
  int lowX = x(value_[low]), highX = x(value_[high]);

  // Ticks at the labels: white, then the text colour one pixel to the left.
  unsigned labels = layout_->getCount();
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (unsigned i = 0; i < labels; ++i) {
    int at = x(layout_->getLabel(i).value);
    track::line(cr, at, 3 * u + 1, at, 4 * u);
  }
  cairo_stroke(cr);
  track::setColor(cr, style.text);
  for (unsigned i = 0; i < labels; ++i) {
    int at = x(layout_->getLabel(i).value);
    track::line(cr, at - 1, 3 * u, at - 1, 4 * u);
  }
  cairo_stroke(cr);

  // The bar between the markers, then the markers pointing down at it.
  track::threePasses(cr, style, [&] { cairo_rectangle(cr, lowX, 2 * u + h, highX - lowX, u); });
  for (int at : {lowX, highX})
    track::threePasses(cr, style, [&] { track::markerPath(cr, at, h, 2 * u + h, 2 * u, u + h); });

  // The labels' texts under the track.
  track::setColor(cr, style.text);
  for (unsigned i = 0; i < labels; ++i) {
    AxisLabel label = layout_->getLabel(i);
    int w = measureText(cr, label.text).x;
    cairo_move_to(cr, u + (label.value - min) * scale - double(w / 2), 5 * u);
    cairo_show_text(cr, cleanText(label.text).c_str());
  }

  // The two ends' values above the markers, or one text between them when they would meet.
  string a = layout_->formatValue(value_[low]), b = layout_->formatValue(value_[high]);
  int wa = measureText(cr, a).x, wb = measureText(cr, b).x;
  int aLeft = std::max(0, lowX - wa / 2);
  int bLeft = highX - wb / 2;
  if (bLeft + wb >= W)
    bLeft = W - wb - 1;
  // Two texts need at least one unit between them: with u = 12, a first text at 50 that is 30 wide
  // requires the second to start at 92 or later.
  if (aLeft + wa + u <= bLeft) {
    cairo_move_to(cr, aLeft, u);
    cairo_show_text(cr, cleanText(a).c_str());
    cairo_move_to(cr, bLeft, u);
    cairo_show_text(cr, cleanText(b).c_str());
    return;
  }
  string one = value_[low] == value_[high] ? a : a + " - " + b;
  int w = measureText(cr, one).x;
  int left = std::max(0, (lowX + highX - w) / 2);
  if (left + w >= W)
    left = W - w - 1;
  cairo_move_to(cr, left, u);
  cairo_show_text(cr, cleanText(one).c_str());
}

// The height leaves half a unit below the label baseline at 5 * u for the parts of letters that
// hang under it: 66 for u = 12.
Point TrackBar::getPreferredSize(int widthHint, int) {
  int u = unit();
  return Point{std::max(widthHint, 20 * u), std::max(0, 5 * u + u / 2)};
}

bool TrackBar::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  return track::routeMessage(*this, msg, wParam, lParam);
}

void TrackBar::onPaint() {
  ref_ptr<DC> dc = window_ ? createPaintDC(window_) : nullptr;
  if (!dc)
    return;
  painter_->paint(dc->getHandle(), window_->getRect().size());
}

void TrackBar::onLButtonDown(Point p) {
  if (!enabled_)
    return;
  window_->setFocus();
  int u = unit(), h = u / 2;
  double min = drawnMin_, scale = drawnScale_;
  // Both positions leave out the left margin u, so a marker's centre is at u + lo and its hit box
  // runs from lo to lo + 2 * u. With u = 12 and lo = 40 the marker is drawn about 52 and can be
  // caught from 40 up to 64, twice its drawn width.
  int lo = track::pixel((value_[low] - min) * scale), hi = track::pixel((value_[high] - min) * scale);
  bool onLow = Rect(lo, u, lo + 2 * u, 2 * u + h).contains(p);
  bool onHigh = Rect(hi, u, hi + 2 * u, 2 * u + h).contains(p);
  if (onLow && onHigh) {
    // Markers on one spot: the one that can move toward the larger part of the scale.
    if (value_[low] > min + (drawnMax_ - min) * 0.5)
      dragLow_ = true;
    else
      dragHigh_ = true;
  } else {
    dragLow_ = onLow;
    dragHigh_ = onHigh;
  }
  if (dragLow_ || dragHigh_) {
    window_->setCapture();
  } else if (p.y >= 2 * u + h && p.y < 3 * u + h) {
    double d = value_[high] - value_[low];
    // Five extra pixels on either side let a narrow bar be caught too. The markers were tested
    // first and win where the areas overlap.
    if (Rect(u + lo - 5, 2 * u + h, u + hi + 5, 3 * u + h).contains(p)) {
      dragBar_ = true;
      window_->setCapture();
    } else if (p.x >= u + hi) {
      // Pages by the interval's own width and takes an overshoot back from both ends, so the width
      // is kept: on a scale to 100, 70..90 becomes 90..110 and then 80..100.
      value_[low] += d;
      value_[high] += d;
      if (value_[high] > value_[barMax]) {
        double back = value_[high] - value_[barMax];
        value_[low] -= back;
        value_[high] -= back;
      }
      window_->invalidate(false);
      fireChange();
    } else if (p.x >= 0 && p.x < u + lo) {
      // The same towards the minimum: on a scale from 0, 10..30 becomes -10..10 and then 0..20.
      value_[low] -= d;
      value_[high] -= d;
      if (value_[low] < value_[barMin]) {
        double up = value_[barMin] - value_[low];
        value_[low] += up;
        value_[high] += up;
      }
      window_->invalidate(false);
      fireChange();
    }
  }
  last_ = p;
}

void TrackBar::onMouseMove(Point p) {
  if (!enabled_ || !(dragLow_ || dragHigh_ || dragBar_) || p.x == last_.x)
    return;
  int u = unit();
  double s = 0;
  // A scale of 0 (a range of one value, or nothing drawn yet) names no value: the value stays.
  if (!track::snap(p.x, u, drawnScale_, drawnMin_, value_[barStep], &s))
    return;
  double& lo = value_[low];
  double& hi = value_[high];
  bool limited = false;
  // A marker dragged past the other pushes it along: with 20..50, low dragged to 60 gives 60..60.
  // This keeps low from exceeding high.
  if (dragLow_) {
    lo = s;
    if (s > value_[barMax]) {
      lo = value_[barMax];
      limited = true;
    }
    if (lo > hi)
      hi = lo;
    if (lo < value_[barMin]) {
      lo = value_[barMin];
      limited = true;
    }
  } else if (dragHigh_) {
    hi = s;
    if (s < value_[barMin]) {
      hi = value_[barMin];
      limited = true;
    }
    if (lo > hi)
      lo = hi;
    if (hi > value_[barMax]) {
      hi = value_[barMax];
      limited = true;
    }
  } else {
    // The bar moves by the difference of two snapped positions, so it keeps its width and the
    // place where it was caught. If the last point snaps to 20 and the new one to 35, both ends
    // move by 15.
    double before = 0;
    if (!track::snap(last_.x, u, drawnScale_, drawnMin_, value_[barStep], &before))
      return;
    double d = s - before;
    lo += d;
    hi += d;
    if (lo < value_[barMin]) {
      double up = value_[barMin] - lo;
      lo += up;
      hi += up;
      limited = true;
    }
    if (hi > value_[barMax]) {
      double back = hi - value_[barMax];
      lo -= back;
      hi -= back;
      limited = true;
    }
  }
  window_->invalidate(false);
  fireChange();
  // At a limit the reference point stays where the limit was met: the bar follows the mouse
  // again only once the mouse comes back there.
  if (!limited)
    last_ = p;
}

// The capture was taken only by a press that began a drag, so a release without one leaves it
// alone.
void TrackBar::onLButtonUp() {
  if (!(dragLow_ || dragHigh_ || dragBar_))
    return;
  window_->releaseCapture();
  dragLow_ = dragHigh_ = dragBar_ = false;
}

// A wheel notch is 120, and the integer division drops anything smaller. The shift is shortened at
// the limits rather than the ends cut, which keeps the width: with step 5, a forward notch gives
// -5, but low at 2 above a minimum of 0 makes it -2.
void TrackBar::onMouseWheel(WPARAM wParam) {
  int delta = int(int16_t(HIWORD(wParam)));
  double d = double(-delta / 120) * value_[barStep];
  if (value_[low] + d < value_[barMin])
    d = value_[barMin] - value_[low];
  if (value_[high] + d > value_[barMax])
    d = value_[barMax] - value_[high];
  value_[low] += d;
  value_[high] += d;
  window_->invalidate(false);
}

// ---- the field ------------------------------------------------------------------------------

TrackField::TrackField(string const& name, vector<double>* variable, AxisLabelLayout* layout,
                       Session* session)
    : Field(name, variable), layout_(layout), session_(session) {}

// The controls made here share the field's one layout, which each successful drawing sets anew;
// that is why a track bar converts mouse positions with its own copies of the minimum and scale.
ValueControl* TrackField::createControl(IBase* parent) {
  return new TrackBar(parent, layout_, session_);
}

TrackField* createTrackField(string const& name, vector<double>* variable, AxisLabelLayout* layout,
                             Session* session) {
  return new TrackField(name, variable, layout, session);
}
