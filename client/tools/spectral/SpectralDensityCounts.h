// SpectralDensityCounts: how often each (frequency column, 1 dBm level) cell was reached by the
// finest lines of a spectral history inside a time window, kept up to date incrementally as the
// window moves and as lines come and go.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/tools/spectral/SpectralLineMap.h"
#include "drawing/chart/SpectralDensity.h"

namespace spectral {

inline constexpr unsigned densityLevels = 100;

class SpectralDensityCounts final : public SpectralDensity, private LineMapObserver {
 public:
  explicit SpectralDensityCounts(SpectralLineMap* source);

  IDependee* changed() override { return source_->changed(); }
  ChartRange getTimeSpan() override { return source_->getTimeSpan(); }
  string getXUnit() override { return "hz"; }
  string getLevelUnit() override { return "dbm"; }
  string getTimeUnit() { return "s"; }
  ChartRange getLevelRange() override { return ChartRange{-100.0, 0.0}; }
  // The source's first line's range; (DBL_MAX, -DBL_MAX) before it has one.
  ChartRange getFrequencyRange() override;
  void setTimeWindow(double from, double to) override { setWindow(from, to); }
  uint32_t getScanCount() override { return lineCount_; }
  uint32_t getColumns() override { return width_; }
  uint32_t getRows() override { return densityLevels; }
  uint32_t const* getGrid() override { return counts_.data(); }

  // Rebuilds the counts for width columns over [from, to] and the window [0, 0].
  void init(unsigned width, double from, double to);
  // Counts exactly the source's lines with times in [t1, t2] (none for an inverted window).
  void setWindow(double t1, double t2);
  ChartRange window() const { return ChartRange{t1_, t2_}; }
  // The row (0 at -1 dBm, 99 at -100 dBm) the line reaches in the column, or -1 for none.
  int rowOf(SpectrumLine* line, unsigned column);

 private:
  ~SpectralDensityCounts() override;
  void lineAdded(double time, SpectrumLine* line) override;
  void lineRemoved(double time, SpectrumLine* line) override;
  bool inWindow(double t) const { return t1_ <= t && t <= t2_; }
  void count(SpectrumLine* line, bool add);
  // Adds or removes the lines with times in [lo, hi] that satisfy keep.
  template <class Keep>
  void countRange(double lo, double hi, bool add, Keep keep);

  ref_ptr<SpectralLineMap> source_;
  double from_ = DBL_MAX;
  double to_ = -DBL_MAX;
  unsigned width_ = 0;
  double step_ = 0;
  double t1_ = 0;
  double t2_ = 0;
  uint32_t lineCount_ = 0;
  vector<uint32_t> counts_;
};

}  // namespace spectral
