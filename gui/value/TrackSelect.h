// TrackSelect: the single-value sibling of the track bar. A cairo-drawn scale labelled by an axis
// label layout carries one marker that the user drags, pages by a fifth of the range or moves
// with the wheel; the value is (minimum, maximum, value, step). With showValue the value's text
// stands above the marker and the control is one unit taller. ScaledTrackSelect holds an
// unsigned integer on a fixed scale; TrackSelectField shows one labelled only at both ends.
#pragma once

#include "base/RefPtr.h"
#include "drawing/AxisLabelLayout.h"
#include "drawing/Drawer.h"
#include "drawing/FontFace.h"
#include "gui/value/TrackDrawing.h"
#include "gui/value/TrackMessages.h"
#include "gui/value/ValueControl.h"
#include "gui/view/Field.h"
#include "runtime/Vector.h"

class Session;

class TrackSelect : public ValueControl {
 public:
  TrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue);

  // Pads to four elements with zeros; an inverted scale collapses to its minimum; the value is
  // brought inside the scale; a zero step becomes 1.
  static void normalize(vector<double>& value);
  // A fifth of the range in whole steps: step * trunc((maximum - minimum) / 5 / step + 0.5).
  static double pageStep(vector<double> const& value);

  // Only recorded.
  void setEnabled(bool on) override { enabled_ = on; }
  // A vector of doubles: normalised, the change event fired when normalising changed it.
  void setValue(void const* value) override;
  void getValue(void* value) override;

  virtual void draw(cairo_t* cr, Point size);
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  vector<double> const& value() const { return value_; }
  AxisLabelLayout* labelLayout() const { return layout_; }
  // One unit, two with showValue; fixed when the control is made.
  int trackOffset() const { return offset_; }
  // What the mouse handlers convert with: the layout's minimum and scale of the last drawing
  // that laid the labels out.
  double drawnMin() const { return drawnMin_; }
  double drawnScale() const { return drawnScale_; }

 protected:
  ~TrackSelect() override;
  void setVector(vector<double> const& value);

 private:
  class Painter;

  template <class Control>
  friend bool track::routeMessage(Control& control, UINT msg, WPARAM wParam, LPARAM lParam);

  // The picture of the scale (face, track, label ticks and texts) kept from the last paint, with
  // what it was drawn for, and the marker's box as the last paint drew it over that picture. A
  // drag repaints the same scale over and over: the paint copies the picture and, where the
  // scale under the marker is the one under the kept box, the box, and draws only the value text.
  struct ScaleCache {
    cairo_surface_t* picture = nullptr;
    Point size;
    double rangeMin = 0;
    double rangeMax = 0;
    int unit = 0;
    ref_ptr<ScaledFont> font;
    double text[3] = {0, 0, 0};
    double face[3] = {0, 0, 0};
    bool laidOut = false;
    double drawnMin = 0;
    double drawnScale = 0;
    // The box of the pixels the marker covers, for a marker at 0; then the box of the last paint
    // that drew the marker: the scale's pixels there, and the same pixels with the marker.
    bool footprinted = false;
    Rect footprint;
    cairo_surface_t* under = nullptr;
    cairo_surface_t* marked = nullptr;
  };

  // Face, track, and when the labels could be laid out, their ticks and texts; false when they
  // could not (nothing more is drawn then).
  bool drawScale(cairo_t* cr, track::Style const& style, Point size);
  // The scale from the kept picture, drawn again into it first when something it shows changed.
  bool copyScale(cairo_t* cr, track::Style const& style, Point size);
  void drawMarker(cairo_t* cr, track::Style const& style, int markerX);
  // The marker through its kept box when the scale under it is the same; false when it is not.
  bool copyMarker(cairo_t* cr, int markerX);
  void keepMarker(cairo_t* cr, track::Style const& style, int markerX);
  Rect markerFootprint(track::Style const& style);
  void dropCache();

  void onPaint();
  void onLButtonDown(Point p);
  void onMouseMove(Point p);
  void onLButtonUp();
  void onMouseWheel(WPARAM wParam);
  int unit();

  ref_ptr<AxisLabelLayout> layout_;
  ref_ptr<Session> session_;
  bool showValue_;
  int offset_ = 0;
  bool enabled_ = true;
  vector<double> value_;
  Point last_;
  bool dragging_ = false;
  double drawnMin_ = 0;
  double drawnScale_ = 0;
  ref_ptr<Painter> painter_;
  ScaleCache cache_;
};

// A track select over an unsigned value on its own scale and step.
class ScaledTrackSelect : public TrackSelect {
 public:
  ScaledTrackSelect(IBase* parent, AxisLabelLayout* layout, Session* session, bool showValue, double minimum,
                    double maximum, double step);
  // An unsigned 32-bit value.
  void setValue(void const* value) override;
  // The value truncated toward zero.
  void getValue(void* value) override;

 private:
  double minimum_;
  double maximum_;
  double step_;
};

// The "Zoom", "Detail", "Rate" kind of field: an unsigned value between two ends named by words.
class TrackSelectField : public Field {
 public:
  TrackSelectField(string const& name, uint32_t* variable, Session* session, uint32_t minimum,
                   uint32_t maximum, string const& minimumText, string const& maximumText);
  ValueControl* createControl(IBase* parent) override;

 private:
  ref_ptr<Session> session_;
  uint32_t minimum_;
  uint32_t maximum_;
  string minimumText_;
  string maximumText_;
};

[[nodiscard]] TrackSelectField* createTrackSelectField(string const& name, uint32_t* variable,
                                                       Session* session, uint32_t minimum, uint32_t maximum,
                                                       string const& minimumText, string const& maximumText);
