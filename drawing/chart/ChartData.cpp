// ChartData: the operations every series shares, built on find and getNext.
#include "drawing/chart/ChartData.h"

#include "base/Assert.h"

ChartData::ChartData(double hintMin, double hintMax) : hint_{hintMin, hintMax}, changed_(new Dependee) {}

ChartData::~ChartData() = default;

ChartRange ChartData::getTimeSpan() {
  find(-DBL_MAX);
  ChartSample first = getNext();
  if (first.isEnd())
    return noChartRange;
  find(DBL_MAX);
  ChartSample last = getNext();
  if (last.isEnd())
    return noChartRange;
  return ChartRange{first.x, last.x};
}

namespace {

// The range being widened by the samples of getValueRange, with the gap flag of the last value.
struct ValueRangeWalk {
  ChartRange range;
  bool lastWasGap = false;
  void include(double v) {
    if (v == chartGap) {
      lastWasGap = true;
      return;
    }
    lastWasGap = false;
    range.min = v < range.min ? v : range.min;
    range.max = v > range.max ? v : range.max;
  }
};

}  // namespace

ChartRange ChartData::getValueRange(double from, double to) {
  ValueRangeWalk walk;
  walk.range = hint_.isNone() ? ChartRange{DBL_MAX, -DBL_MAX} : hint_;
  find(from);
  ChartSample s = getNext();
  if (!s.isEnd()) {
    if (s.x >= from) {
      walk.include(s.value);
    } else {
      // A sample before the range still shapes the line that enters it.
      ChartSample next = getNext();
      walk.include(s.value);
      if (!next.isEnd())
        walk.include(next.value);
      s = next;
    }
    while (!s.isEnd() && s.x < to) {
      s = getNext();
      if (s.isEnd())
        break;
      if (s.x >= to && walk.lastWasGap)
        break;
      walk.include(s.value);
    }
  }
  if (walk.range.min == DBL_MAX && walk.range.max == -DBL_MAX)
    return noChartRange;
  return walk.range;
}

double ChartData::valueAt(double x) {
  find(x);
  ChartSample s1 = getNext();
  if (!s1.isEnd() && s1.x == x)
    return s1.value;
  ChartSample s2 = getNext();
  if (s1.isEnd() || s2.isEnd() || s1.isGap() || s2.isGap())
    return chartGap;
  // Outside the two samples the line would be extended past the data (before the first sample,
  // or from a series whose find lands after x): there is no value there.
  if (x < s1.x || x > s2.x)
    return chartGap;
  // Two samples at one x (only a series fed badly has them) have no line between them.
  if (s2.x == s1.x)
    return s1.value;
  return s1.value + (s2.value - s1.value) * (x - s1.x) / (s2.x - s1.x);
}

double ChartData::getRange(double, double) {
  assertFailed("0", "virtual double ChartData::getRange(double, double)", "client/chartdata", __LINE__);
}
