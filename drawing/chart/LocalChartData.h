// LocalChartData: a series whose samples its owner adds itself (a tool window's measurements),
// kept in time order with one value per time.
#pragma once

#include "drawing/chart/ChartData.h"
#include "runtime/Map.h"

class LocalChartData final : public ChartData {
 public:
  LocalChartData(string const& name, string const& unit, double hintMin, double hintMax);

  // Sets the value at the time (replacing one there), logs it and fires. A value that is not a
  // finite number is stored as a gap.
  void add(double time, double value);
  // After the last sample, unless that one is a gap already: a gap just after it. Neither fires
  // nor logs.
  void addGap();
  unsigned size() const { return samples_.size(); }

  // name + " (" + unit + ")".
  string getTitle() override;
  string getUnit() override { return unit_; }
  void find(double x) override;
  ChartSample getNext() override;
  // find lands on the first sample at or after x, so the base's walk from there never sees the
  // sample before x: this reads the two samples around x from the map.
  double valueAt(double x) override;

 private:
  ~LocalChartData() override = default;
  string logPrefix() const;

  string name_;
  string unit_;
  map<double, double> samples_;
  map<double, double>::iterator cursor_;
};
