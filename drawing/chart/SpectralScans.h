// SpectralScans: what the waterfall reads of a spectral scan's recording: scans over frequency,
// each at its time, read forward from a position. The spectral scan keeps the recording and
// implements it; tests give synthetic ones. GUI thread only.
#pragma once

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "drawing/chart/ChartData.h"

class SpectralScans : public RefCounted {
 public:
  struct Scan {
    // 0 with no scan (after the last).
    double time = 0;
    // A series over frequency (getXUnit, getUnit, getTimeSpan as its frequency range, getRange
    // as its largest value over an interval); null after the last.
    ref_ptr<ChartData> data;
  };

  // Fires when scans were added or removed.
  virtual IDependee* changed() = 0;
  // The times of the first and last scan; (0, 0) without scans.
  virtual ChartRange getTimeSpan() = 0;
  // Positions the reader at the time: the next scan read is the latest that began at or before
  // it, or the first after it when none did. The seconds per pixel row may guide a recording
  // that keeps coarser copies.
  virtual void seek(double time, double secondsPerRow) = 0;
  virtual Scan next() = 0;

 protected:
  ~SpectralScans() override = default;
};
