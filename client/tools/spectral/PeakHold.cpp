// PeakHold: keeping the held scans and folding them into the peak bins.
#include "client/tools/spectral/PeakHold.h"

#include "client/tools/spectral/SpectrumLine.h"

namespace spectral {

void PeakHold::add(uint64_t nowUs, vector<int8_t> const& bins) {
  if (!entries_.empty() && entries_.back().bins.size() != bins.size())
    entries_.clear();
  entries_.push_back(Entry{nowUs, bins});
}

void PeakHold::update(uint64_t nowUs) {
  // Before the first hold time has passed nothing is old enough to go.
  while (!entries_.empty() && nowUs >= holdUs_ && entries_.front().timeUs <= nowUs - holdUs_)
    entries_.pop_front();
  if (entries_.empty()) {
    peak_.clear();
    return;
  }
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
