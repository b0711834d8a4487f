// Numeric axis labels (ValueAxisLabelLayout.h).
#include "drawing/ValueAxisLabelLayout.h"

#include <cmath>

#include "common/convert/text/NumberText.h"
#include "drawing/FontFace.h"

// Chooses a round step for a numeric axis and then makes each label on demand from its index.
// layout widens the range by what it remembers, measures the two end texts, searches for the step
// and drops end labels that lack room. getLabel reads only the first value, step and count stored
// at the end of a successful layout, so a failed one leaves the previous labels in force.
string ValueAxisLabelLayout::formatValue(double value) {
  return formatScaled(value, 6) + unit_;
}

bool ValueAxisLabelLayout::layout(double min, double max, int before, int length, int after, ScaledFont* font,
                                  bool horizontal) {
  // A range that is not finite has no round steps: the step search below would never end.
  if (!std::isfinite(min) || !std::isfinite(max) || !font)
    return false;
  if (growOnly_) {
    min = seenMin_ = std::fmin(min, seenMin_);
    max = seenMax_ = std::fmax(max, seenMax_);
  }
  if (keepBase_) {
    // With data at or above zero, a lowest value of 5 followed by 8 keeps the axis starting at 5.
    if (min >= 0)
      min = seenMin_ = std::fmin(min, seenMin_);
    if (max <= 0)
      max = seenMax_ = std::fmax(max, seenMax_);
  }
  if (min > max)
    return false;

  int size = labelSize(font, horizontal, formatValue(max), formatValue(min));
  int half = (size + 1) / 2;
  int roomBefore = half < before ? half : before;
  int roomAfter = half < after ? half : after;
  int total = length + roomBefore + roomAfter;
  double n = total / 10.0;
  if (n < 2)
    return false;
  // The label limit grows with the square root of the room: a total of 400 gives 2 + sqrt(38),
  // about 8.2, unless the label size allows fewer. The check on n above keeps the root real.
  double most = std::fmin(double(total) / size, 2 + std::sqrt(n - 2));
  if (most > 15)
    most = 15;
  if (most < 3)
    return false;

  double step = 0;
  double intervals = 0;
  static double const multiples[] = {1, 2, 2.5, 5};
  for (int power = -3; step == 0; ++power) {
    double k = std::pow(10.0, power);
    if (!std::isfinite(k))
      return false;
    for (double c : multiples) {
      double s = c * k;
      // Counts whole steps covering the range. For 0 to 100 and a limit of 8.2, step 10 needs 10
      // and fails, step 20 needs 5 and is taken.
      double count = std::ceil(max / s) - std::floor(min / s);
      if (count < most) {
        step = s;
        intervals = count;
        break;
      }
    }
  }
  double first = std::floor(min / step) * step;
  double count = intervals;
  if (roundToSteps_) {
    min = first;
    max = first + count * step;
  }
  setRange(min, max, length);

  int halfSize = size / 2;
  // first lies at or below min, so the room needed is half a label plus that distance. Lowering
  // count along with raising first leaves the last mark where it was.
  if (roomBefore < halfSize - (first - min) * scale_) {
    count -= 1;
    first += step;
  }
  if (roomAfter < halfSize - (max - (first + count * step)) * scale_)
    count -= 1;
  // Turns intervals into marks: 5 intervals have 6 labels, or 4 when both ends were dropped.
  count += 1;
  first_ = first;
  step_ = step;
  count_ = count > 0 ? unsigned(count) : 0;
  return true;
}

AxisLabel ValueAxisLabelLayout::getLabel(unsigned index) {
  if (index >= count_)
    return AxisLabel();
  double value = first_ + index * step_;
  return AxisLabel{value, formatValue(value)};
}
