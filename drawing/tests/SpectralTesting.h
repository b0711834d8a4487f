// Synthetic spectral recordings for the waterfall and density tests: scans of a few frequency
// bins at given times, and a hit-count grid given whole.
#pragma once

#include <algorithm>
#include <cfloat>
#include <vector>

#include "base/Dependee.h"
#include "drawing/chart/SpectralDensity.h"
#include "drawing/chart/SpectralScans.h"

namespace spectral_testing {

// One scan: values of bins of width 1 from frequency 0 (bin i covers [i, i + 1)).
class BinScan final : public ChartData {
 public:
  explicit BinScan(std::vector<double> bins) : bins_(std::move(bins)) {}
  string getTitle() override { return "scan"; }
  string getXUnit() override { return "Hz"; }
  string getUnit() override { return "dB"; }
  // The span is in frequency here, despite the method's name: four bins give 0 to 4.
  ChartRange getTimeSpan() override { return ChartRange{0, double(bins_.size())}; }
  void find(double) override {}
  // There are no samples to step through; values come only from getRange.
  ChartSample getNext() override { return chartEnd; }
  double getRange(double from, double to) override {
    double best = -DBL_MAX;
    for (unsigned i = 0; i < bins_.size(); ++i) {
      // Takes each bin that overlaps the range, both ends exclusive. From 1.5 to 3 that is bins 1
      // and 2; bin 3 only touches the end. With no overlap the result stays -DBL_MAX.
      if (i + 1 > from && i < to)
        best = std::max(best, bins_[i]);
    }
    return best;
  }

 private:
  std::vector<double> bins_;
};

class Scans final : public SpectralScans {
 public:
  Scans() : changed_(new Dependee) {}
  IDependee* changed() override { return changed_; }
  ChartRange getTimeSpan() override {
    return scans_.empty() ? ChartRange{0, 0} : ChartRange{scans_.front().time, scans_.back().time};
  }
  // Moves to the latest scan begun at or before the time, or to the first if none has. With scans
  // at 2.5, 5.5 and 8.1, seeking 6 makes next() return the one at 5.5. This needs ascending times.
  void seek(double time, double) override {
    at_ = 0;
    while (at_ + 1 < scans_.size() && scans_[at_ + 1].time <= time)
      ++at_;
  }
  // Past the last scan it returns an empty Scan and stays there.
  Scan next() override { return at_ < scans_.size() ? scans_[at_++] : Scan(); }
  // Appends (times ascending) and fires.
  void add(double time, std::vector<double> bins) {
    scans_.push_back(Scan{time, new BinScan(std::move(bins))});
    changed_->fire(nullptr);
  }
  // Lets a test add several scans and then announce them with a single fire().
  void addQuietly(double time, std::vector<double> bins) {
    scans_.push_back(Scan{time, new BinScan(std::move(bins))});
  }
  void fire() { changed_->fire(nullptr); }

 private:
  ref_ptr<Dependee> changed_;
  std::vector<Scan> scans_;
  unsigned at_ = 0;
};

class Density final : public SpectralDensity {
 public:
  Density() : changed_(new Dependee) {}
  IDependee* changed() override { return changed_; }
  ChartRange getTimeSpan() override { return span; }
  string getXUnit() override { return "Hz"; }
  string getLevelUnit() override { return "dB"; }
  ChartRange getLevelRange() override { return levels; }
  ChartRange getFrequencyRange() override { return frequencies; }
  // Only records the request and counts it, so tests can check what was asked and how often.
  void setTimeWindow(double from, double to) override {
    window = ChartRange{from, to};
    ++windows;
  }
  uint32_t getScanCount() override { return scans; }
  uint32_t getColumns() override { return columns; }
  uint32_t getRows() override { return rows; }
  // An empty grid is reported as null.
  uint32_t const* getGrid() override { return grid.empty() ? nullptr : grid.data(); }
  void fire() { changed_->fire(nullptr); }

  ChartRange span{0, 0};
  ChartRange levels{-100, 0};
  // Minimum above maximum: an empty range until a test sets one.
  ChartRange frequencies{DBL_MAX, -DBL_MAX};
  uint32_t scans = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  std::vector<uint32_t> grid;
  ChartRange window{0, 0};
  int windows = 0;

 private:
  ref_ptr<Dependee> changed_;
};

}  // namespace spectral_testing
