// PeakHold: keeping the held scans and folding them into the peak bins.
#include "client/tools/spectral/PeakHold.h"

#include "client/tools/spectral/SpectrumLine.h"

namespace spectral {

void PeakHold::add(uint64_t nowUs, vector<int8_t> const& bins) {
  if (!entries_.empty() && entries_.back().bins.size() != bins.size()) {
    entries_.clear();
    stale_ = true;
  }
  entries_.push_back(Entry{nowUs, bins});
  // While nothing left the hold, the peak of one more scan is the old peak widened by it.
  if (stale_ || peak_.size() != bins.size()) {
    stale_ = true;
    return;
  }
  for (unsigned i = 0; i < bins.size(); ++i)
    if (bins[i] != noBinValue && bins[i] > peak_[i])
      peak_[i] = bins[i];
}

void PeakHold::update(uint64_t nowUs) {
  // Before the first hold time has passed nothing is old enough to go.
  while (!entries_.empty() && nowUs >= holdUs_ && entries_.front().timeUs <= nowUs - holdUs_) {
    entries_.pop_front();
    stale_ = true;
  }
  if (entries_.empty()) {
    peak_.clear();
    stale_ = true;
    return;
  }
  if (!stale_)
    return;
  stale_ = false;
  unsigned const n = entries_.back().bins.size();
  peak_.clear();
  peak_.resize(n, int8_t(-128));
  for (Entry const& e : entries_) {
    int8_t const* b = e.bins.data();
    for (unsigned i = 0; i < n; ++i)
      if (b[i] != noBinValue && b[i] > peak_[i])
        peak_[i] = b[i];
  }
}

}  // namespace spectral
