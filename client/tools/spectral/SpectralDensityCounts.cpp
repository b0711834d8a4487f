// SpectralDensityCounts: the incremental density histogram.
#include "client/tools/spectral/SpectralDensityCounts.h"

namespace spectral {

// Keeps a grid of counts, one cell per frequency column and level, in step with the lines of the
// source that fall inside the time window. As the source's observer it adjusts the cells when a
// line comes or goes, and moving the window touches just the lines that enter or leave. Removing a
// line recomputes its cells, so it undoes the adding only under the same column origin and step.
SpectralDensityCounts::SpectralDensityCounts(SpectralLineMap* source) : source_(source) {
  source_->setObserver(this);
}

SpectralDensityCounts::~SpectralDensityCounts() {
  // Others may keep the source alive, and it must not call an observer that is gone.
  source_->setObserver(nullptr);
}

ChartRange SpectralDensityCounts::getFrequencyRange() {
  if (source_->size() == 0)
    return ChartRange{DBL_MAX, -DBL_MAX};
  SpectrumLine* first = source_->lines().begin()->value.get();
  from_ = first->from();
  to_ = first->to();
  return ChartRange{from_, to_};
}

int SpectralDensityCounts::rowOf(SpectrumLine* line, unsigned column) {
  double const v = line->valueAt(from_ + column * step_);
  if (v == -DBL_MAX)
    return -1;
  // For -63.5 dBm d is 36 and the row 63; 0 dBm gives 100, which is outside the grid.
  int const d = int(v + 100);
  return d >= 0 && d < int(densityLevels) ? int(densityLevels) - 1 - d : -1;
}

void SpectralDensityCounts::count(SpectrumLine* line, bool add) {
  if (add) {
    ++lineCount_;
  } else if (lineCount_ > 0) {
    --lineCount_;
  }
  for (unsigned i = 0; i < width_; ++i) {
    int const row = rowOf(line, i);
    if (row < 0)
      continue;
    uint32_t& c = counts_[i + unsigned(row) * width_];
    if (add)
      ++c;
    else if (c > 0)
      --c;
  }
}

template <class Keep>
void SpectralDensityCounts::countRange(double lo, double hi, bool add, Keep keep) {
  if (lo > hi)
    return;
  auto const& lines = source_->lines();
  // Lines are ordered by time, so the walk starts at the first one not before lo and stops after
  // hi.
  for (auto it = lines.lower_bound(lo); it != lines.end() && it->key <= hi; ++it)
    if (keep(it->key))
      count(it->value.get(), add);
}

void SpectralDensityCounts::init(unsigned width, double from, double to) {
  width_ = width;
  from_ = from;
  to_ = to;
  step_ = width == 0 ? 0 : (to - from) / width;
  counts_.clear();
  counts_.resize(width * densityLevels, 0u);
  lineCount_ = 0;
  t1_ = 0;
  t2_ = 0;
  countRange(t1_, t2_, true, [](double) { return true; });
}

void SpectralDensityCounts::setWindow(double t1, double t2) {
  ChartRange const span = source_->getTimeSpan();
  // A window wholly outside the span becomes inverted here, and countRange then adds nothing.
  if (source_->size() > 0) {
    t1 = t1 < span.min ? span.min : t1;
    t2 = t2 > span.max ? span.max : t2;
  }
  double const o1 = t1_;
  double const o2 = t2_;
  // Lines counted before and not now go, lines counted now and not before come; windows that
  // no longer overlap (or an inverted one) simply meet no line in common.
  countRange(o1, o2, false, [&](double t) { return !(t1 <= t && t <= t2); });
  // Moving from [0, 10] to [5, 15] removes the lines before 5 and adds those after 10.
  countRange(t1, t2, true, [&](double t) { return !(o1 <= t && t <= o2); });
  t1_ = t1;
  t2_ = t2;
}

void SpectralDensityCounts::lineAdded(double time, SpectrumLine* line) {
  if (inWindow(time))
    count(line, true);
}

// Lines outside the window were never counted, so their removal must not lower any cell.
void SpectralDensityCounts::lineRemoved(double time, SpectrumLine* line) {
  if (inWindow(time))
    count(line, false);
}

}  // namespace spectral
