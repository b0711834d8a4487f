// TrackSelect: normalising, drawing, the mouse and the wheel; ScaledTrackSelect and
// TrackSelectField.
#include "gui/value/TrackSelect.h"

#include <cmath>

#include "drawing/TextOps.h"
#include "gui/draw/DC.h"
#include "gui/value/TrackDrawing.h"
#include "gui/window/WindowClasses.h"

// The drawer part: paints double-buffered and calls back the track select's draw.
class TrackSelect::Painter final : public Drawer {
 public:
  explicit Painter(TrackSelect* owner) : owner_(owner) {}
  void draw(cairo_t* cr, Point size) override {
    if (owner_)
      owner_->draw(cr, size);
  }
  TrackSelect* owner_;
};

namespace {

enum : unsigned { selectMin = 0, selectMax = 1, current = 2, selectStep = 3 };

}  // namespace

TrackSelect::TrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue)
    : layout_(layout), session_(session), showValue_(showValue), painter_(new Painter(this)) {
  int u = unit();
  offset_ = showValue ? 2 * u : u;
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
  normalize(value_);
}

TrackSelect::~TrackSelect() {
  painter_->owner_ = nullptr;
}

void TrackSelect::normalize(vector<double>& v) {
  while (v.size() < 4)
    v.push_back(0.0);
  if (v[selectMin] > v[selectMax])
    v[selectMax] = v[selectMin];
  if (v[selectMin] > v[current])
    v[current] = v[selectMin];
  if (v[current] > v[selectMax])
    v[current] = v[selectMax];
  if (v[selectStep] == 0)
    v[selectStep] = 1.0;
}

double TrackSelect::pageStep(vector<double> const& v) {
  double steps = std::trunc((v[selectMax] - v[selectMin]) / 5 / v[selectStep] + 0.5);
  return std::isfinite(steps) ? v[selectStep] * steps : 0;
}

void TrackSelect::setVector(vector<double> const& given) {
  value_ = given;
  normalize(value_);
  bool same = value_.size() == given.size();
  for (unsigned i = 0; same && i < given.size(); ++i)
    same = value_[i] == given[i];
  if (!same)
    fireChange();
  if (window_)
    window_->invalidate(false);
}

void TrackSelect::setValue(void const* value) {
  setVector(*static_cast<vector<double> const*>(value));
}

void TrackSelect::getValue(void* value) {
  *static_cast<vector<double>*>(value) = value_;
}

int TrackSelect::unit() {
  return track::styleOf(session_).unit;
}

void TrackSelect::draw(cairo_t* cr, Point size) {
  track::Style style = track::styleOf(session_);
  int W = size.x;
  track::setColor(cr, style.face);
  cairo_paint(cr);
  if (!style.font)
    return;
  cairo_set_scaled_font(cr, style.font->getCairoFont());
  int u = style.unit, h = u / 2, t = offset_;
  cairo_set_line_width(cr, 1);
  cairo_translate(cr, 0.5, 0.5);

  cairo_set_source_rgb(cr, 1, 1, 1);
  track::line(cr, u, t + h + 1, W - u, t + h + 1);
  cairo_stroke(cr);
  track::setColor(cr, style.text);
  track::line(cr, u, t + h, W - u, t + h);
  cairo_stroke(cr);

  if (!layout_ || !layout_->layout(value_[selectMin], value_[selectMax], u, W - 2 * u, u, style.font, true))
    return;
  double min = layout_->getMin(), scale = layout_->getScale();
  drawnMin_ = min;
  drawnScale_ = scale;
  auto x = [&](double v) { return u + track::pixel((v - min) * scale); };
  int markerX = x(value_[current]);

  unsigned labels = layout_->getCount();
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (unsigned i = 0; i < labels; ++i) {
    int at = x(layout_->getLabel(i).value);
    track::line(cr, at, t + h + 1, at, t + u);
  }
  cairo_stroke(cr);
  track::setColor(cr, style.text);
  for (unsigned i = 0; i < labels; ++i) {
    int at = x(layout_->getLabel(i).value);
    track::line(cr, at - 1, t + h, at - 1, t + u);
  }
  cairo_stroke(cr);

  // The marker, its tip on the track.
  track::threePasses(cr, style, [&] { track::markerPath(cr, markerX, h, t + h, t, t - h); });

  // Label texts centred on their values, kept inside the window.
  track::setColor(cr, style.text);
  for (unsigned i = 0; i < labels; ++i) {
    AxisLabel label = layout_->getLabel(i);
    int half = measureText(cr, label.text).x / 2;
    double left = u + (label.value - min) * scale - half;
    left = std::fmax(0, std::fmin(left, double(W - 2 * half)));
    cairo_move_to(cr, left, t + 2 * u);
    cairo_show_text(cr, cleanText(label.text).c_str());
  }

  if (showValue_) {
    string text = layout_->formatValue(value_[current]);
    int w = measureText(cr, text).x;
    int left = std::max(0, markerX - w / 2);
    if (left + w >= W)
      left = W - w - 1;
    cairo_move_to(cr, left, u);
    cairo_show_text(cr, cleanText(text).c_str());
  }
}

Point TrackSelect::getPreferredSize(int widthHint, int) {
  int u = unit();
  return Point{std::max(widthHint, 12 * u), std::max(0, offset_ + 2 * u + u / 2)};
}

bool TrackSelect::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  return track::routeMessage(*this, msg, wParam, lParam);
}

void TrackSelect::onPaint() {
  ref_ptr<DC> dc = window_ ? createPaintDC(window_) : nullptr;
  if (!dc)
    return;
  painter_->paint(dc->getHandle(), window_->getRect().size());
}

void TrackSelect::onLButtonDown(Point p) {
  if (!enabled_)
    return;
  window_->setFocus();
  int u = unit(), h = u / 2, t = offset_;
  int markerX = u + track::pixel((value_[current] - drawnMin_) * drawnScale_);
  if (Rect(markerX - u, t - u, markerX + u, t + h).contains(p)) {
    dragging_ = true;
    window_->setCapture();
  } else if (p.y >= t - h && p.y < t + u && p.x >= 0) {
    double page = pageStep(value_);
    if (p.x >= markerX)
      value_[current] = std::fmin(value_[current] + page, value_[selectMax]);
    else
      value_[current] = std::fmax(value_[current] - page, value_[selectMin]);
    window_->invalidate(false);
    fireChange();
  }
  last_ = p;
}

void TrackSelect::onMouseMove(Point p) {
  if (!enabled_ || !dragging_ || p.x == last_.x)
    return;
  double s = 0;
  // A scale of 0 (a range of one value, or nothing drawn yet) names no value: the value stays.
  if (!track::snap(p.x, unit(), drawnScale_, drawnMin_, value_[selectStep], &s))
    return;
  bool limited = false;
  value_[current] = s;
  if (s > value_[selectMax]) {
    value_[current] = value_[selectMax];
    limited = true;
  }
  if (value_[current] < value_[selectMin]) {
    value_[current] = value_[selectMin];
    limited = true;
  }
  window_->invalidate(false);
  fireChange();
  if (!limited)
    last_ = p;
}

void TrackSelect::onLButtonUp() {
  if (!dragging_)
    return;
  window_->releaseCapture();
  dragging_ = false;
}

void TrackSelect::onMouseWheel(WPARAM wParam) {
  int delta = int(int16_t(HIWORD(wParam)));
  double v = value_[current] + double(-delta / 120) * value_[selectStep];
  value_[current] = std::fmax(std::fmin(v, value_[selectMax]), value_[selectMin]);
  window_->invalidate(false);
}

// ---- the scaled kind and the field ------------------------------------------------------------

ScaledTrackSelect::ScaledTrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue,
                                     double minimum, double maximum, double step)
    : TrackSelect(parent, layout, session, showValue), minimum_(minimum), maximum_(maximum), step_(step) {}

void ScaledTrackSelect::setValue(void const* value) {
  setVector(vector<double>{minimum_, maximum_, double(*static_cast<uint32_t const*>(value)), step_});
}

void ScaledTrackSelect::getValue(void* value) {
  double v = std::trunc(this->value()[current]);
  *static_cast<uint32_t*>(value) = v <= 0 ? 0u : v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

TrackSelectField::TrackSelectField(string const& name, uint32_t* variable, Session* session, uint32_t minimum,
                                   uint32_t maximum, string const& minimumText, string const& maximumText)
    : Field(name, variable),
      session_(session),
      minimum_(minimum),
      maximum_(maximum),
      minimumText_(minimumText),
      maximumText_(maximumText) {}

ValueControl* TrackSelectField::createControl(IBase* parent) {
  ref_ptr<ExplicitAxisLabelLayout> layout = new ExplicitAxisLabelLayout;
  layout->setLabel(double(minimum_), minimumText_);
  layout->setLabel(double(maximum_), maximumText_);
  return new ScaledTrackSelect(parent, layout, session_, false, double(minimum_), double(maximum_), 1.0);
}

TrackSelectField* createTrackSelectField(string const& name, uint32_t* variable, Session* session,
                                         uint32_t minimum, uint32_t maximum, string const& minimumText,
                                         string const& maximumText) {
  return new TrackSelectField(name, variable, session, minimum, maximum, minimumText, maximumText);
}
