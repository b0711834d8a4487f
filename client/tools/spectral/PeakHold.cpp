// PeakHold: keeping the held scans and folding them into the peak bins.
#include "client/tools/spectral/PeakHold.h"

#include "client/tools/spectral/SpectrumLine.h"

namespace spectral {

namespace {

// Each peak bin becomes the larger of it and the scan's bin with a value; unaliased pointers and
// a select let the compiler run it in vector registers.
void foldPeak(int8_t* __restrict peak, int8_t const* __restrict bins, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    int8_t const v = bins[i], p = peak[i];
    peak[i] = (v != noBinValue && v > p) ? v : p;
  }
}

}  // namespace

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
  foldPeak(peak_.data(), bins.data(), bins.size());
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
  for (Entry const& e : entries_)
    foldPeak(peak_.data(), e.bins.data(), n);
}

}  // namespace spectral
