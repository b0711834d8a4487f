// Axis labelling of the charts: a layout maps a range of values onto a run of pixels and names
// the values to label there. The base holds the shown range, the scale and the labels; the value,
// time and absolute-time kinds compute theirs, the explicit kind keeps labels given one by one,
// and the proxy forwards to an exchangeable inner layout. A drawer places a value v at
// (v - getMin()) * getScale() pixels from the axis start. GUI thread only.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ScaledFont;

struct AxisLabel {
  double value = 0;
  string text;
};

class AxisLabelLayout : public RefCounted {
 public:
  // The text of one value (tool tips, cursor boxes).
  virtual string formatValue(double value) = 0;
  // Lays out [min, max] over `length` pixels with `before` and `after` pixels of room beyond
  // the two ends, measuring labels in the font side by side (horizontal) or stacked. False when
  // nothing can be shown: min above max, a range that is not finite, no font, too little room.
  [[nodiscard]] virtual bool layout(double min, double max, int before, int length, int after,
                                    ScaledFont* font, bool horizontal) = 0;
  virtual unsigned getCount() { return labels_.size(); }
  // The empty label (0, "") past the end.
  virtual AxisLabel getLabel(unsigned index) { return index < labels_.size() ? labels_[index] : AxisLabel(); }

  double getMin() const { return min_; }
  double getMax() const { return max_; }
  // Pixels per unit; 0 when the range is a single value.
  double getScale() const { return scale_; }

 protected:
  ~AxisLabelLayout() override = default;
  // Stores the range and its scale.
  void setRange(double min, double max, int length);

  double min_ = 0;
  double max_ = 0;
  double scale_ = 0;
  vector<AxisLabel> labels_;
};

// Labels given per value: layout keeps, in value order, those inside the range whose extent
// stays clear of the last kept one.
class ExplicitAxisLabelLayout final : public AxisLabelLayout {
 public:
  // Sets or replaces the text at exactly this value.
  void setLabel(double value, string const& text);

  // The text set at exactly this value, else the number with a metric suffix.
  string formatValue(double value) override;
  [[nodiscard]] bool layout(double min, double max, int before, int length, int after, ScaledFont* font,
                            bool horizontal) override;

 private:
  map<double, string> texts_;
};

// Forwards to an inner layout that can be exchanged (the chart panes switch the time axis between
// representations); copies the inner range and scale after each layout. Without an inner layout:
// empty texts, layout false, no labels.
class ProxyAxisLabelLayout final : public AxisLabelLayout {
 public:
  // Takes a reference to the new layout and lets go of the old one; null leaves none.
  void setLayout(AxisLabelLayout* inner) { inner_ = inner; }
  AxisLabelLayout* getLayout() const { return inner_; }

  string formatValue(double value) override;
  [[nodiscard]] bool layout(double min, double max, int before, int length, int after, ScaledFont* font,
                            bool horizontal) override;
  unsigned getCount() override;
  AxisLabel getLabel(unsigned index) override;

 private:
  ref_ptr<AxisLabelLayout> inner_;
};

// The pixels of a label as the stacked or side-by-side axis needs it: the font height, truncated,
// or the wider of two texts, truncated; at least 1.
int labelSize(ScaledFont* font, bool horizontal, string const& a, string const& b);
