// TrackSelect: normalising, drawing, the mouse and the wheel; ScaledTrackSelect and
// TrackSelectField.
#include "gui/value/TrackSelect.h"

#include <cmath>
#include <cstring>

#include "drawing/Cairo.h"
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
  // Cleared by the track select's destructor, so a painter that lives longer draws nothing.
  TrackSelect* owner_;
};

namespace {

// Positions in the value vector, which normalize brings to at least four elements.
enum : unsigned { selectMin = 0, selectMax = 1, current = 2, selectStep = 3 };

}  // namespace

TrackSelect::TrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue)
    : layout_(layout), session_(session), showValue_(showValue), painter_(new Painter(this)) {
  int u = unit();
  // The height of the marker's shoulder, from which the other heights are measured. A shown value
  // takes one more unit above the marker for its text.
  offset_ = showValue ? 2 * u : u;
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
  normalize(value_);
}

TrackSelect::~TrackSelect() {
  painter_->owner_ = nullptr;
  // The kept pictures are plain cairo surfaces, which nothing else releases.
  dropCache();
}

// The range is put right before the current value is held inside it: 10, 5, 20 gets the maximum
// 10, then the current value 10, and the missing step becomes 1.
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

// A fifth of the range, rounded to whole steps. For 0..100 with step 3 that is 6.67 steps, rounded
// to 7, so a page is 21. For 0..10 with step 5 it rounds to 0 and a page moves nothing; a result
// that is not finite also gives 0.
double TrackSelect::pageStep(vector<double> const& v) {
  double steps = std::trunc((v[selectMax] - v[selectMin]) / 5 / v[selectStep] + 0.5);
  return std::isfinite(steps) ? v[selectStep] * steps : 0;
}

// Both kinds of track select set their value through here. The change fires when normalize had to
// pad or alter the vector, so that listeners learn the value really held.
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

// Draws in layers: the scale, the marker over it, then the value's text. The scale must come first
// also because it sets drawnMin_ and drawnScale_, from which the marker's position is computed.
void TrackSelect::draw(cairo_t* cr, Point size) {
  track::Style style = track::styleOf(session_);
  // Only the paint's own back buffer takes the kept pictures: a picture saved to a file is drawn
  // whole, in its own format.
  cairo_surface_t* target = cairo_get_target(cr);
  // The format is checked because the marker copies are compared as raw RGB24 pixels.
  bool painting =
      target == painter_->backBuffer() && cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  if (!(painting ? copyScale(cr, style, size) : drawScale(cr, style, size)))
    return;
  int u = style.unit, W = size.x;
  int markerX = u + track::pixel((value_[current] - drawnMin_) * drawnScale_);
  if (!painting || !copyMarker(cr, markerX)) {
    drawMarker(cr, style, markerX);
    // Has to happen before the value's text is drawn, or the kept box could take in parts of that
    // text.
    if (painting)
      keepMarker(cr, style, markerX);
  }

  if (showValue_) {
    cairo_set_scaled_font(cr, style.font->getCairoFont());
    track::setColor(cr, style.text);
    cairo_translate(cr, 0.5, 0.5);
    string text = layout_->formatValue(value_[current]);
    int w = measureText(cr, text).x;
    // Centred on the marker, then pushed inside the window: with W = 200, a text 40 wide at marker
    // 190 would start at 170 and end at 210, so it starts at 159.
    int left = std::max(0, markerX - w / 2);
    if (left + w >= W)
      left = W - w - 1;
    cairo_move_to(cr, left, u);
    cairo_show_text(cr, cleanText(text).c_str());
  }
}

// Returns false when there is no font or the labels cannot be laid out, and draw then adds no
// marker. The cairo state is saved only after the font test, so the first return has nothing to
// restore, while the later one must restore it.
bool TrackSelect::drawScale(cairo_t* cr, track::Style const& style, Point size) {
  int W = size.x;
  track::setColor(cr, style.face);
  cairo_paint(cr);
  if (!style.font)
    return false;
  cairo_save(cr);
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

  if (!layout_ || !layout_->layout(value_[selectMin], value_[selectMax], u, W - 2 * u, u, style.font, true)) {
    cairo_restore(cr);
    return false;
  }
  double min = layout_->getMin(), scale = layout_->getScale();
  drawnMin_ = min;
  drawnScale_ = scale;
  auto x = [&](double v) { return u + track::pixel((v - min) * scale); };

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

  // Label texts centred on their values, kept inside the window. They lie below the marker,
  // which is drawn over the scale afterwards. The layout spaces the labels as centred; one
  // pushed inside the window moves towards its neighbour, so a label that would then stand
  // closer than half a unit to the one before is left out ("unlimited512k" otherwise).
  double previousEnd = -1e9;
  for (unsigned i = 0; i < labels; ++i) {
    AxisLabel label = layout_->getLabel(i);
    int width = measureText(cr, label.text).x;
    int half = width / 2;
    double left = u + (label.value - min) * scale - half;
    // Held inside the window, which can bring labels close together. With W = 200 and u = 12, a
    // first label 50 wide centred at 12 moves from -13 to 0 and ends at 50; a next one starting at
    // 45 is nearer than 50 + 6 and is skipped.
    left = std::fmax(0, std::fmin(left, double(W - 2 * half)));
    // A label without width is neither skipped nor remembered, so it does not push out the ones
    // after it.
    if (width > 0 && left < previousEnd + h)
      continue;
    cairo_move_to(cr, left, t + 2 * u);
    cairo_show_text(cr, cleanText(label.text).c_str());
    if (width > 0)
      previousEnd = left + width;
  }
  cairo_restore(cr);
  return true;
}

// Redraws the scale picture only when something it was drawn from has changed: size, range, unit,
// font or colours. The current value is not compared, because the marker is not in this picture;
// dragging therefore costs a copy, not a new layout. Anything else that comes to affect drawScale
// as the control runs must be compared here too.
bool TrackSelect::copyScale(cairo_t* cr, track::Style const& style, Point size) {
  ScaleCache& c = cache_;
  bool same = c.picture && c.size.x == size.x && c.size.y == size.y && c.rangeMin == value_[selectMin] &&
              c.rangeMax == value_[selectMax] && c.unit == style.unit && c.font == style.font;
  for (int i = 0; same && i < 3; ++i)
    same = c.text[i] == style.text[i] && c.face[i] == style.face[i];
  if (!same) {
    // The marker copies go as well, since they were taken over the old scale.
    dropCache();
    c.picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(size.x, 0), std::max(size.y, 0));
    if (cairo_surface_status(c.picture) != CAIRO_STATUS_SUCCESS) {
      // No image of that size: drawn whole, as before the picture was kept.
      dropCache();
      return drawScale(cr, style, size);
    }
    cairo_t* scaleCr = createCairo(c.picture);
    // The result is kept with the picture, so that a paint from the cache can also tell draw
    // whether there is a scale to put a marker on.
    c.laidOut = drawScale(scaleCr, style, size);
    cairo_destroy(scaleCr);
    // Finishes pending drawing before sameBox reads the pixels directly.
    cairo_surface_flush(c.picture);
    c.size = size;
    c.rangeMin = value_[selectMin];
    c.rangeMax = value_[selectMax];
    c.unit = style.unit;
    c.font = style.font;
    for (int i = 0; i < 3; ++i) {
      c.text[i] = style.text[i];
      c.face[i] = style.face[i];
    }
    c.drawnMin = drawnMin_;
    c.drawnScale = drawnScale_;
  }
  // A drawing of another size (saved to a file) may have laid the labels out since.
  drawnMin_ = c.drawnMin;
  drawnScale_ = c.drawnScale;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, c.picture, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return c.laidOut;
}

// The tip touches the track at offset_ + h: with u = 12 and an offset of 24 the body runs from 18
// to 24 and the tip is at 30. State is restored at the end, so the caller's coordinates are
// unchanged.
void TrackSelect::drawMarker(cairo_t* cr, track::Style const& style, int markerX) {
  int u = style.unit, h = u / 2, t = offset_;
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  cairo_translate(cr, 0.5, 0.5);
  // The marker, its tip on the track.
  track::threePasses(cr, style, [&] { track::markerPath(cr, markerX, h, t + h, t, t - h); });
  cairo_restore(cr);
}

namespace {

// The right and bottom edges of a box lie just outside it, so they may equal the image's size.
// sameBox depends on this test to stay within the pixel data.
bool inside(Rect const& r, cairo_surface_t* surface) {
  return r.left >= 0 && r.top >= 0 && r.right <= cairo_image_surface_get_width(surface) &&
         r.bottom <= cairo_image_surface_get_height(surface);
}

// The pixels of a box of an RGB24 image, copied into a new image of the box's size.
cairo_surface_t* copyBox(cairo_surface_t* from, Rect const& box) {
  cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.width(), box.height());
  cairo_t* cr = cairo_create(to);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Shifts the source so that the box's upper left corner falls on 0, 0 of the new image.
  cairo_set_source_surface(cr, from, -box.left, -box.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(to);
  return to;
}

// Whether a box of an RGB24 image holds the pixels of a copy made by copyBox.
bool sameBox(cairo_surface_t* image, Rect const& box, cairo_surface_t* copy) {
  unsigned char const* a = cairo_image_surface_get_data(image);
  unsigned char const* b = cairo_image_surface_get_data(copy);
  int strideA = cairo_image_surface_get_stride(image), strideB = cairo_image_surface_get_stride(copy);
  // An RGB24 pixel takes four bytes. Rows are compared one by one because the two images have
  // different strides, and the padding behind a row does not count.
  size_t bytes = size_t(box.width()) * 4;
  for (int y = 0; y < box.height(); ++y) {
    if (std::memcmp(a + size_t(box.top + y) * strideA + size_t(box.left) * 4, b + size_t(y) * strideB,
                    bytes) != 0)
      return false;
  }
  return true;
}

}  // namespace

// The quick way to put the marker in its place: false when no copy is kept, when the box would
// leave an image, or when the scale below differs from the one under the kept marker. Moving from
// bare track onto a tick is such a difference; draw then paints the marker anew and keeps that.
bool TrackSelect::copyMarker(cairo_t* cr, int markerX) {
  ScaleCache& c = cache_;
  if (!c.marked)
    return false;
  Rect box = c.footprint;
  box.offset(markerX, 0);
  if (box.isEmpty() || !inside(box, c.picture) || !inside(box, cairo_get_target(cr)) ||
      !sameBox(c.picture, box, c.under))
    return false;
  // The scale under the box is the one the kept box was drawn over: the marker's pixels are the
  // kept ones, moved by whole pixels.
  cairo_save(cr);
  // The box is in image pixels, so a translation in force must not shift it.
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, c.marked, box.left, box.top);
  cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

// Needs the marker just drawn at markerX on the target. It keeps a pair for copyMarker: the bare
// scale in the marker's box, taken from the cached picture, and the same box with the marker on
// it.
void TrackSelect::keepMarker(cairo_t* cr, track::Style const& style, int markerX) {
  ScaleCache& c = cache_;
  // Measured once for a cache: a new unit or colour goes through dropCache, which clears the flag.
  if (!c.footprinted) {
    c.footprint = markerFootprint(style);
    c.footprinted = true;
  }
  Rect box = c.footprint;
  box.offset(markerX, 0);
  cairo_surface_t* target = cairo_get_target(cr);
  // Tested before the old pair is released, so a marker partly outside the image leaves the
  // earlier copies usable.
  if (!c.picture || box.isEmpty() || !inside(box, c.picture) || !inside(box, target))
    return;
  if (c.under)
    cairo_surface_destroy(c.under);
  if (c.marked)
    cairo_surface_destroy(c.marked);
  cairo_surface_flush(target);
  c.under = copyBox(c.picture, box);
  c.marked = copyBox(target, box);
}

// The result is relative to the marker across but absolute in height, which is why its users
// offset it by markerX and 0. A left edge of -7 means 43 for a marker at 50.
Rect TrackSelect::markerFootprint(track::Style const& style) {
  // The marker drawn at 0 on a clear image with room around it, moved by whole pixels so that
  // it covers the same parts of pixels as anywhere else.
  int u = style.unit, h = u / 2;
  // Eight pixels or more around the marker's path leave room for line widths and corners. With h =
  // 6 and an offset of 12 the room is -14..15 across and -2..27 down.
  Rect room(-h - 8, offset_ - h - 8, h + 9, offset_ + h + 9);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, room.width(), room.height());
  cairo_t* cr = createCairo(image);
  cairo_translate(cr, -room.left, -room.top);
  drawMarker(cr, style, 0);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  unsigned char const* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  // Starts inside out, so the first covered pixel sets all four edges. If none is found, right
  // stays -1 and an empty box is returned, which keepMarker refuses.
  Rect covered(room.width(), room.height(), -1, -1);
  for (int y = 0; y < room.height(); ++y) {
    auto const* row = reinterpret_cast<uint32_t const*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < room.width(); ++x) {
      // The top byte of an ARGB32 pixel is its opacity; 0 means the marker left it untouched.
      if ((row[x] >> 24) == 0)
        continue;
      covered.left = std::min(covered.left, x);
      covered.top = std::min(covered.top, y);
      // One past the pixel, as right and bottom edges are exclusive.
      covered.right = std::max(covered.right, x + 1);
      covered.bottom = std::max(covered.bottom, y + 1);
    }
  }
  cairo_surface_destroy(image);
  if (covered.right < 0)
    return Rect();
  // From positions in the image back to positions around the marker.
  covered.offset(room.left, room.top);
  return covered;
}

// May be called repeatedly, since the pointers are nulled. The size, range and colours can stay as
// they are: without a picture copyScale does not take them for a match.
void TrackSelect::dropCache() {
  ScaleCache& c = cache_;
  for (cairo_surface_t** s : {&c.picture, &c.under, &c.marked}) {
    if (*s)
      cairo_surface_destroy(*s);
    *s = nullptr;
  }
  c.font = nullptr;
  c.footprinted = false;
}

// The labels stand two units below offset_, with half a unit left under them: for u = 12 and an
// offset of 24 the height is 54.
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
  // The same formula as in draw, so the area that catches the marker lies around the one on
  // screen.
  int markerX = u + track::pixel((value_[current] - drawnMin_) * drawnScale_);
  if (Rect(markerX - u, t - u, markerX + u, t + h).contains(p)) {
    dragging_ = true;
    window_->setCapture();
  } else if (p.y >= t - h && p.y < t + u && p.x >= 0) {
    double page = pageStep(value_);
    // A page goes towards the click and stops at the end of the range: with a page of 21 and a
    // maximum of 100, a click right of a marker at 90 gives 100.
    if (p.x >= markerX)
      value_[current] = std::fmin(value_[current] + page, value_[selectMax]);
    else
      value_[current] = std::fmax(value_[current] - page, value_[selectMin]);
    window_->invalidate(false);
    fireChange();
  }
  last_ = p;
}

// The value comes from where the mouse is, not from how far it moved. With a unit of 12, scale 2,
// minimum 0 and step 5, x = 60 is the value 24, which snaps to 25.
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
  // Forward turns lower the value, and less than a notch of 120 counts as nothing. With step 5 and
  // minimum 0, a delta of 240 takes 8 to -2, which is then held at 0.
  double v = value_[current] + double(-delta / 120) * value_[selectStep];
  value_[current] = std::fmax(std::fmin(v, value_[selectMax]), value_[selectMin]);
  window_->invalidate(false);
}

// ---- the scaled kind and the field ------------------------------------------------------------

ScaledTrackSelect::ScaledTrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue,
                                     double minimum, double maximum, double step)
    : TrackSelect(parent, layout, session, showValue), minimum_(minimum), maximum_(maximum), step_(step) {}

// Wraps the number in the fixed range and step. One outside the range is altered by normalize and
// so fires the change: 150 in a range of 0..100 becomes 100.
void ScaledTrackSelect::setValue(void const* value) {
  setVector(vector<double>{minimum_, maximum_, double(*static_cast<uint32_t const*>(value)), step_});
}

void ScaledTrackSelect::getValue(void* value) {
  // The fraction is dropped and both ends are held before the cast, because converting a double
  // outside the range of uint32_t is undefined: 7.9 gives 7 and -3 gives 0.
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

// Each control gets a layout of its own, with texts at the two ends of the range only. The step is
// 1, and the current value is not written above the marker.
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
