// PeakHold: the largest value each bin reached over the scans of the last hold time. The held scans
// are a queue of two parts: the older part keeps, per scan, the maximum of itself and every later
// scan of that part, the newer part is folded into one running maximum; when the older part runs
// out its maxima are rebuilt over every scan held. So a scan leaving the hold costs no refold of
// all the others, and every scan is folded a few times in all, however many are held.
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
  // Keeps the scan received at nowUs; a scan with another bin count starts the hold afresh. The
  // peak takes it in at the next update.
  void add(uint64_t nowUs, vector<int8_t> const& bins);
  // Forgets the scans older than the hold time and brings the peak up to date.
  void update(uint64_t nowUs);
  vector<int8_t> const& peak() const { return peak_; }
  unsigned held() const { return count_; }

 private:
  // Makes every held scan part of the older part.
  void rebuildOlder();

  uint64_t holdUs_ = 0;
  // The older part first: there `bins` holds the maximum from that scan to the older part's end;
  // in the newer part the scan's own bins.
  list<Entry> entries_;
  unsigned count_ = 0;
  unsigned older_ = 0;
  // The bins of the last scan that left, whose storage the next scan takes.
  vector<int8_t> spare_;
  // The maximum of the newer part's scans (-128 where none has a value); empty while it has none.
  vector<int8_t> newer_;
  vector<int8_t> peak_;
  // The peak must be folded again from every held scan (some left, or the bin count changed).
  bool stale_ = true;
  // The newest scan is not yet in the peak.
  bool unfolded_ = false;
};

}  // namespace spectral
