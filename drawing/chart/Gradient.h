// Gradient: colour stops over a value range and a 256-entry table of the colours between them,
// through which the waterfall and density pictures map values to ARGB pixels (alpha in the top
// byte, as cairo's image format). Stops are kept in the order added, lowest first.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

class Gradient {
 public:
  struct Stop {
    double position;
    uint32_t color;
  };
  // Opaque white: what a pixel without a value shows.
  static constexpr uint32_t white = 0xFFFFFFFF;

  // Appends the stop and rebuilds the table.
  void addStop(double position, uint32_t color);
  // The colour interpolated byte by byte between the stops around x; the first colour at or
  // below the first stop, the last above the last; white without stops.
  uint32_t colorAt(double x) const;
  // Rebuilds the table from the stops.
  void makeGradient();
  // The table's colour of v: the first colour at or below the first position, the last at or
  // above the last, white for a value that is not a number.
  uint32_t map(double v) const;

  double min() const { return stops_.empty() ? 0 : stops_[0].position; }
  double max() const { return stops_.empty() ? 0 : stops_.back().position; }
  vector<Stop> const& stops() const { return stops_; }
  uint32_t const* table() const { return table_; }

 private:
  vector<Stop> stops_;
  double inverseStep_ = 0;
  uint32_t table_[256] = {};
};
