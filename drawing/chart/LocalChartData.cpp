// LocalChartData: samples in an ordered map, a cursor into it, and the series' log lines.
#include "drawing/chart/LocalChartData.h"

#include <cmath>

#include "base/Text.h"
#include "runtime/Ostream.h"

LocalChartData::LocalChartData(string const& name, string const& unit, double hintMin, double hintMax)
    : ChartData(hintMin, hintMax), name_(name), unit_(unit), cursor_(samples_.end()) {}

string LocalChartData::logPrefix() const {
  return formatString("LocalChartData(%s:%s): ", name_.c_str(), unit_.c_str());
}

string LocalChartData::getTitle() {
  return name_ + " (" + unit_ + ")";
}

void LocalChartData::add(double time, double value) {
  // A NaN or an infinity would reach the value range and the drawing as a number and blank the
  // whole chart; it is a missing measurement, so a gap.
  if (!std::isfinite(value))
    value = chartGap;
  samples_[time] = value;
  cout << logPrefix() << formatString("add %.15g %.15g %u", time, value, samples_.size()) << '\n';
  fireChanged();
}

void LocalChartData::addGap() {
  if (samples_.empty())
    return;
  auto last = samples_.end();
  --last;
  if (last->value == chartGap)
    return;
  samples_[last->key + 0.00001] = chartGap;
}

void LocalChartData::find(double x) {
  cout << logPrefix() << formatString("find %.15g", x) << '\n';
  if (samples_.empty()) {
    cursor_ = samples_.end();
    return;
  }
  cursor_ = samples_.lower_bound(x);
  if (cursor_ == samples_.end())
    --cursor_;
}

ChartSample LocalChartData::getNext() {
  if (cursor_ == samples_.end()) {
    cout << logPrefix() << "getNext end\n";
    return chartEnd;
  }
  ChartSample s{cursor_->key, cursor_->value};
  ++cursor_;
  cout << logPrefix() << formatString("getNext <%.15g,%.15g>", s.x, s.value) << '\n';
  return s;
}

double LocalChartData::valueAt(double x) {
  auto after = samples_.lower_bound(x);
  if (after != samples_.end() && after->key == x)
    return after->value;
  if (after == samples_.end() || after == samples_.begin())
    return chartGap;
  auto before = after;
  --before;
  if (before->value == chartGap || after->value == chartGap)
    return chartGap;
  return before->value + (after->value - before->value) * (x - before->key) / (after->key - before->key);
}
