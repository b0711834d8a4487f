// PeakHold: keeping the held scans and folding them into the peak bins.
#include "client/tools/spectral/PeakHold.h"

#include <utility>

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

// The same over two sources: each peak bin becomes the larger of the older bin and the newer
// one with a value, in one pass instead of a copy and a fold.
void foldPeakOf(int8_t* __restrict peak, int8_t const* __restrict older, int8_t const* __restrict newer,
                unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    int8_t const v = newer[i], p = older[i];
    peak[i] = (v != noBinValue && v > p) ? v : p;
  }
}

// The older part's rule in place: each bin with a value becomes the larger of it and the later
// scan's maximum, a bin without value takes the later maximum.
void foldOlder(int8_t* __restrict bins, int8_t const* __restrict later, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    int8_t const v = bins[i], p = later[i];
    bins[i] = (v != noBinValue && v > p) ? v : p;
  }
}

// The newest scan's maximum over itself alone: a bin without value becomes -128.
void foldAlone(int8_t* bins, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    bins[i] = bins[i] != noBinValue ? bins[i] : int8_t(-128);
}

}  // namespace

void PeakHold::add(uint64_t nowUs, vector<int8_t> const& bins) {
  if (!entries_.empty() && entries_.back().bins.size() != bins.size()) {
    entries_.clear();
    count_ = 0;
    older_ = 0;
    newer_.clear();
    stale_ = true;
  }
  // The storage of the scan that left last is used again.
  copyBins(spare_, bins.data(), bins.size());
  entries_.push_back(Entry{nowUs, std::move(spare_)});
  ++count_;
  if (newer_.size() != bins.size()) {
    newer_.clear();
    newer_.resize(bins.size(), int8_t(-128));
  }
  foldPeak(newer_.data(), bins.data(), bins.size());
  // While nothing leaves the hold, the peak of one more scan is the old peak widened by it; the
  // update does that, unless a scan left and the peak is rebuilt anyway.
  if (unfolded_ || peak_.size() != bins.size())
    stale_ = true;
  unfolded_ = true;
}

void PeakHold::rebuildOlder() {
  if (entries_.empty())
    return;
  unsigned const n = entries_.back().bins.size();
  // Each scan's bins become its maximum over itself and the later ones, folded in place from the
  // newest back, each from the one after it.
  auto it = entries_.end();
  --it;
  foldAlone(it->bins.data(), n);
  while (it != entries_.begin()) {
    int8_t const* const later = it->bins.data();
    --it;
    foldOlder(it->bins.data(), later, n);
  }
  older_ = count_;
  newer_.clear();
}

void PeakHold::update(uint64_t nowUs) {
  // Before the first hold time has passed nothing is old enough to go.
  while (!entries_.empty() && nowUs >= holdUs_ && entries_.front().timeUs <= nowUs - holdUs_) {
    if (older_ == 0)
      rebuildOlder();
    spare_ = std::move(entries_.front().bins);
    entries_.pop_front();
    --count_;
    --older_;
    stale_ = true;
  }
  if (entries_.empty()) {
    peak_.clear();
    unfolded_ = false;
    count_ = 0;
    older_ = 0;
    newer_.clear();
    stale_ = true;
    return;
  }
  bool const unfolded = unfolded_;
  unfolded_ = false;
  if (!stale_) {
    if (unfolded)
      foldPeak(peak_.data(), entries_.back().bins.data(), entries_.back().bins.size());
    return;
  }
  stale_ = false;
  unsigned const n = entries_.back().bins.size();
  bool const withNewer = older_ < count_ && newer_.size() == n;
  if (older_ > 0 && withNewer) {
    if (peak_.size() != n) {
      peak_.clear();
      peak_.resize(n);
    }
    foldPeakOf(peak_.data(), entries_.front().bins.data(), newer_.data(), n);
    return;
  }
  if (older_ > 0) {
    copyBins(peak_, entries_.front().bins.data(), n);
  } else {
    peak_.clear();
    peak_.resize(n, int8_t(-128));
  }
  if (withNewer)
    foldPeak(peak_.data(), newer_.data(), n);
}

}  // namespace spectral
