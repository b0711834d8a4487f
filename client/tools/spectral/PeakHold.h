// PeakHold: the largest value each bin reached over the scans of the last hold time.
#pragma once

#include <cstdint>

#include "runtime/List.h"
#include "runtime/Vector.h"

namespace spectral {

class PeakHold {
 public:
  struct Entry {
    uint64_t timeUs;
    vector<int8_t> bins;
  };

  void setHoldTime(uint64_t us) { holdUs_ = us; }
  uint64_t holdTime() const { return holdUs_; }
  // Keeps the scan received at nowUs; a scan with another bin count starts the hold afresh.
  void add(uint64_t nowUs, vector<int8_t> const& bins);
  // Forgets the scans older than the hold time and recomputes the peak.
  void update(uint64_t nowUs);
  vector<int8_t> const& peak() const { return peak_; }
  unsigned held() const { return entries_.size(); }

 private:
  uint64_t holdUs_ = 0;
  list<Entry> entries_;
  vector<int8_t> peak_;
  // The peak must be folded again from every held scan (some left, or the bin count changed).
  bool stale_ = true;
};

}  // namespace spectral
