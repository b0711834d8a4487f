// ChartData: one series of (x, value) samples as every chart drawer reads it. A reader positions
// a cursor with find and reads forward with getNext until the end marker. A value of DBL_MAX is a
// gap (the line breaks there); the end marker is (-DBL_MAX, -DBL_MAX). GUI thread only.
#pragma once

#include <cfloat>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/String.h"

struct ChartSample {
  double x;
  double value;
  bool isEnd() const { return x == -DBL_MAX; }
  bool isGap() const { return value == DBL_MAX; }
};

// A range of two doubles; (-DBL_MAX, -DBL_MAX) stands for none.
struct ChartRange {
  double min;
  double max;
  bool isNone() const { return min == -DBL_MAX && max == -DBL_MAX; }
  bool operator==(ChartRange const& o) const { return min == o.min && max == o.max; }
};

inline constexpr ChartSample chartEnd{-DBL_MAX, -DBL_MAX};
inline constexpr double chartGap = DBL_MAX;
inline constexpr ChartRange noChartRange{-DBL_MAX, -DBL_MAX};

class ChartData : public RefCounted {
 public:
  // The value range hint: getValueRange starts from it (none when both are -DBL_MAX).
  explicit ChartData(double hintMin = -DBL_MAX, double hintMax = -DBL_MAX);

  // Fires (without an event object) whenever the samples or the description change.
  virtual IDependee* changed() { return changed_; }
  virtual string getTitle() = 0;
  // "s": the series of times keep it; series over other x units answer theirs.
  virtual string getXUnit() { return "s"; }
  virtual string getUnit() = 0;
  // The first and last x; none for an empty series.
  virtual ChartRange getTimeSpan();
  // The smallest and largest value between the two x, widened by the hint; none when empty.
  virtual ChartRange getValueRange(double from, double to);
  virtual void find(double x) = 0;
  virtual ChartSample getNext() = 0;
  // The value at x, interpolated between the samples around it; chartGap when there is none.
  virtual double valueAt(double x);
  // The largest value over an x interval: only series over frequencies have one. Reaching this
  // is a broken invariant.
  virtual double getRange(double from, double to);

  ChartRange hint() const { return hint_; }
  Dependee* changedEvent() const { return changed_; }

 protected:
  ~ChartData() override;
  void fireChanged() { changed_->fire(nullptr); }

 private:
  ChartRange hint_;
  ref_ptr<Dependee> changed_;
};
