// SpectrumLineProxy: a chart series that reads through to a spectrum line which can be swapped
// (the line under the waterfall's cursor), with its own title and notifier.
#pragma once

#include "base/RefPtr.h"
#include "client/tools/spectral/SpectrumLine.h"

namespace spectral {

class SpectrumLineProxy final : public ChartData {
 public:
  SpectrumLineProxy() = default;

  string getTitle() override { return "max at cursor position"; }
  string getXUnit() override { return "hz"; }
  string getUnit() override { return "dbm"; }
  // An empty inner line spans nothing: the graph's frequency axis is not stretched to 0 Hz.
  ChartRange getTimeSpan() override { return shows() ? inner_->getTimeSpan() : noChartRange; }
  ChartRange getValueRange(double from, double to) override {
    return shows() ? inner_->getValueRange(from, to) : noChartRange;
  }
  void find(double x) override {
    if (inner_)
      inner_->find(x);
  }
  ChartSample getNext() override { return inner_ ? inner_->getNext() : chartEnd; }
  double valueAt(double x) override { return inner_ ? inner_->valueAt(x) : -DBL_MAX; }
  double getRange(double a, double b) override { return inner_ ? inner_->getRange(a, b) : -DBL_MAX; }

  SpectrumLine* inner() const { return inner_.get(); }
  void setInner(SpectrumLine* line) {
    inner_ = line;
    fireChanged();
  }

 private:
  ~SpectrumLineProxy() override = default;
  bool shows() const { return inner_ && !inner_->isEmpty(); }
  ref_ptr<SpectrumLine> inner_;
};

}  // namespace spectral
