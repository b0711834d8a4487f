// SpectralDensity: what the density picture reads of a spectral scan: for a time window, how
// many of the scans in it reached each (frequency, level) cell of a grid. The spectral scan
// keeps the counts and implements it; tests give synthetic ones. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "drawing/chart/ChartData.h"
#include "runtime/String.h"

class SpectralDensity : public RefCounted {
 public:
  // Fires when scans were added or removed.
  virtual IDependee* changed() = 0;
  // The times of the first and last scan; (0, 0) without scans.
  virtual ChartRange getTimeSpan() = 0;
  virtual string getXUnit() = 0;
  virtual string getLevelUnit() = 0;
  // The levels the grid's rows span, lowest first.
  virtual ChartRange getLevelRange() = 0;
  // The frequencies the grid's columns span; (DBL_MAX, -DBL_MAX) before the first scan.
  virtual ChartRange getFrequencyRange() = 0;
  // Counts only the scans between the two times from now on.
  virtual void setTimeWindow(double from, double to) = 0;
  // The scans counted in the window.
  virtual uint32_t getScanCount() = 0;
  virtual uint32_t getColumns() = 0;
  virtual uint32_t getRows() = 0;
  // columns x rows counts, row by row, the first row at the highest level (the picture's top).
  virtual uint32_t const* getGrid() = 0;

 protected:
  ~SpectralDensity() override = default;
};
