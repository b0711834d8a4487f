// Gradient: interpolation between stops and the lookup table.
#include "drawing/chart/Gradient.h"

#include <cmath>

// The stops are turned into a 256-entry colour table that gives quick lookups. addStop appends a
// stop and has makeGradient refill the table through colorAt, so map reads current colours; stops
// must come in ascending position, because the search and both end checks rely on it.
void Gradient::addStop(double position, uint32_t color) {
  stops_.push_back(Stop{position, color});
  makeGradient();
}

uint32_t Gradient::colorAt(double x) const {
  if (stops_.empty())
    return white;
  for (unsigned i = 0; i < stops_.size(); ++i) {
    Stop const& d = stops_[i];
    // Earlier stops lie below x, so the divisor is above zero; a byte from 200 to 100 at f 0.25
    // gives 175.
    if (d.position < x)
      continue;
    if (i == 0)
      return d.color;
    Stop const& e = stops_[i - 1];
    double const f = (x - e.position) / (d.position - e.position);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      int const from = int((e.color >> shift) & 0xFF), to = int((d.color >> shift) & 0xFF);
      int const byte = from + int(f * (to - from));
      out |= uint32_t(byte & 0xFF) << shift;
    }
    return out;
  }
  return stops_.back().color;
}

void Gradient::makeGradient() {
  double const lo = min(), hi = max();
  double const step = (hi - lo) / 256;
  for (int i = 0; i < 256; ++i)
    table_[i] = colorAt(lo + i * step);
  // With one stop this is infinite, but map's end checks then answer first.
  inverseStep_ = 1 / step;
}

uint32_t Gradient::map(double v) const {
  if (stops_.empty() || std::isnan(v))
    return white;
  if (v <= stops_[0].position)
    return stops_[0].color;
  if (v >= stops_.back().position)
    return stops_.back().color;
  // Between the two ends: the index lies in 0..255 but for rounding at the top end.
  double const at = (v - stops_[0].position) * inverseStep_;
  return table_[at < 255 ? int(at) : 255];
}
