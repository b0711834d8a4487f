// TrackBar: a range selector drawn with cairo. A horizontal scale labelled by an axis label
// layout carries two markers bounding a selected interval and a bar between them; the user drags
// a marker or the bar, pages the interval by clicking beside it, or turns the wheel. The value
// is (minimum, maximum, low, high, step, anything after carried along). The chart font and
// colours come from the session's configuration.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "drawing/AxisLabelLayout.h"
#include "drawing/Drawer.h"
#include "gui/value/TrackMessages.h"
#include "gui/value/ValueControl.h"
#include "gui/view/Field.h"
#include "runtime/Vector.h"

class Session;

class TrackBar : public ValueControl {
 public:
  TrackBar(IBase* parent, AxisLabelLayout* layout, Session* session);

  // Pads to five elements with zeros; an inverted scale collapses to its minimum; low is raised
  // to the minimum, high lowered to the maximum, then high raised to low; a zero step becomes 1.
  static void normalize(vector<double>& value);

  // Only recorded: the window stays enabled and is not repainted.
  void setEnabled(bool on) override { enabled_ = on; }
  // A vector of doubles: normalised, the change event fired when normalising changed it.
  void setValue(void const* value) override;
  void getValue(void* value) override;

  virtual void draw(cairo_t* cr, Point size);
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  vector<double> const& value() const { return value_; }
  // What the mouse handlers convert with: the layout's minimum and scale of the last drawing
  // that laid the labels out.
  double drawnMin() const { return drawnMin_; }
  double drawnScale() const { return drawnScale_; }

 protected:
  ~TrackBar() override;

 private:
  class Painter;

  template <class Control>
  friend bool track::routeMessage(Control& control, UINT msg, WPARAM wParam, LPARAM lParam);

  void onPaint();
  void onLButtonDown(Point p);
  void onMouseMove(Point p);
  void onLButtonUp();
  void onMouseWheel(WPARAM wParam);
  int unit();

  ref_ptr<AxisLabelLayout> layout_;
  ref_ptr<Session> session_;
  bool enabled_ = true;
  vector<double> value_;
  Point last_;
  bool dragLow_ = false;
  bool dragHigh_ = false;
  bool dragBar_ = false;
  double drawnMin_ = 0;
  double drawnMax_ = 0;
  double drawnScale_ = 0;
  ref_ptr<Painter> painter_;
};

// The "Time" and "Range" fields of the chart windows: a vector of doubles shown by a TrackBar.
class TrackField : public Field {
 public:
  TrackField(string const& name, vector<double>* variable, AxisLabelLayout* layout, Session* session);
  ValueControl* createControl(IBase* parent) override;

 private:
  ref_ptr<AxisLabelLayout> layout_;
  ref_ptr<Session> session_;
};

[[nodiscard]] TrackField* createTrackField(string const& name, vector<double>* variable,
                                           AxisLabelLayout* layout, Session* session);
