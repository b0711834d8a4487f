// Numeric axis labels at round steps (1, 2, 2.5 or 5 times a power of ten, from 0.001 up), texts
// with a metric suffix and a unit. It remembers the range it has seen, so an axis can be made to
// only ever widen, or to keep its base at the zero side of the data.
#pragma once

#include <cfloat>
#include <cstdint>

#include "drawing/AxisLabelLayout.h"

class ValueAxisLabelLayout final : public AxisLabelLayout {
 public:
  // unit follows every label. roundToSteps: the shown range becomes whole steps; growOnly: the
  // range only widens over successive layouts; keepBase: for data at or above zero the lower end
  // never rises again, for data at or below zero the upper end never falls.
  ValueAxisLabelLayout(string const& unit, bool roundToSteps, bool growOnly, bool keepBase)
      : unit_(unit), roundToSteps_(roundToSteps), growOnly_(growOnly), keepBase_(keepBase) {}

  // formatScaled with precision 6, then the unit.
  string formatValue(double value) override;
  [[nodiscard]] bool layout(double min, double max, int before, int length, int after, ScaledFont* font,
                            bool horizontal) override;
  unsigned getCount() override { return count_; }
  AxisLabel getLabel(unsigned index) override;

  double getStep() const { return step_; }
  double getFirst() const { return first_; }

 private:
  string unit_;
  bool roundToSteps_;
  bool growOnly_;
  bool keepBase_;
  double seenMin_ = DBL_MAX;
  double seenMax_ = -DBL_MAX;
  double first_ = 0;
  double step_ = 0;
  unsigned count_ = 0;
};
