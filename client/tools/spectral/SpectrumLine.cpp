// SpectrumLine: reading a scan's bins as a series over frequency.
#include "client/tools/spectral/SpectrumLine.h"

#include <cmath>
#include <cstring>

namespace spectral {

void copyBins(vector<int8_t>& into, int8_t const* bins, unsigned n) {
  // The vector's own copy goes element by element; its storage is kept either way. A source
  // inside the vector itself is copied aside first, since resizing may move it.
  int8_t const* const held = into.data();
  if (n && bins >= held && bins < held + into.size()) {
    if (bins == held && n == into.size())
      return;
    vector<int8_t> aside(bins, bins + n);
    into = static_cast<vector<int8_t>&&>(aside);
    return;
  }
  if (into.size() != n) {
    into.clear();
    into.resize(n);
  }
  if (n)
    std::memcpy(into.data(), bins, n);
}

SpectrumLine::SpectrumLine(string title, double from, double to, vector<int8_t> bins)
    : title_(title), from_(from), to_(to), bins_(static_cast<vector<int8_t>&&>(bins)) {
  recompute();
}

IDependee* SpectrumLine::changed() {
  return nullDependee();
}

void SpectrumLine::recompute() {
  // A line without bins or with a range that does not increase has no bin width: it reads as
  // empty rather than dividing by zero.
  if (bins_.empty() || !(to_ > from_) || from_ == -DBL_MAX) {
    binWidth_ = 0;
    inverseWidth_ = 0;
    return;
  }
  binWidth_ = (to_ - from_) / bins_.size();
  inverseWidth_ = 1 / binWidth_;
}

void SpectrumLine::setRange(double from, double to) {
  from_ = from;
  to_ = to;
  recompute();
}

void SpectrumLine::setData(vector<int8_t> const& bins) {
  setData(bins.data(), bins.size());
}

void SpectrumLine::setData(int8_t const* bins, unsigned n) {
  copyBins(bins_, bins, n);
  cursor_ = 0;
  recompute();
}

void SpectrumLine::swapBins(vector<int8_t>& other) {
  bins_.swap(other);
  cursor_ = 0;
  recompute();
}

void SpectrumLine::setData(vector<int8_t>&& bins) {
  bins_ = static_cast<vector<int8_t>&&>(bins);
  cursor_ = 0;
  recompute();
}

ChartRange SpectrumLine::getValueRange(double, double) {
  double lo = DBL_MAX;
  double hi = floorDbm;
  for (int8_t v : bins_) {
    if (v == noBinValue)
      continue;
    double const x = read(v);
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
  }
  if (lo == DBL_MAX || lo < -99)
    lo = floorDbm;
  return ChartRange{lo, hi};
}

void SpectrumLine::find(double) {
  cursor_ = 0;
  while (cursor_ < bins_.size() && bins_[cursor_] == noBinValue)
    ++cursor_;
}

ChartSample SpectrumLine::getNext() {
  if (isEmpty() || cursor_ >= bins_.size())
    return chartEnd;
  if (bins_[cursor_] == noBinValue) {
    while (cursor_ < bins_.size() && bins_[cursor_] == noBinValue)
      ++cursor_;
    return ChartSample{DBL_MAX, DBL_MAX};
  }
  unsigned const i = cursor_++;
  return ChartSample{from_ + i * binWidth_ + binWidth_ / 2, read(bins_[i])};
}

double SpectrumLine::valueAt(double frequency) {
  if (isEmpty())
    return -DBL_MAX;
  double const w = binWidth_;
  if (!(frequency >= from_ + w / 2 && frequency <= to_ - w / 2))
    return -DBL_MAX;
  double const p = (frequency - from_ - w / 2) * inverseWidth_;
  double const base = std::floor(p);
  unsigned const n = bins_.size();
  unsigned i = base < 0 ? 0 : unsigned(base);
  if (i >= n)
    i = n - 1;
  double const f = p - base;
  int8_t const a = bins_[i];
  if (a == noBinValue)
    return -DBL_MAX;
  // At the last bin's centre there is no next bin to blend with: its own value holds.
  if (i + 1 >= n)
    return read(a);
  int8_t const b = bins_[i + 1];
  if (b == noBinValue)
    return -DBL_MAX;
  return read(a) + (read(b) - read(a)) * f;
}

double SpectrumLine::getRange(double a, double b) {
  if (isEmpty())
    return -DBL_MAX;
  if (b - a < binWidth_)
    return valueAt((a + b) / 2);
  if (b < from_ || a > to_)
    return -DBL_MAX;
  long const n = long(bins_.size());
  long first = std::lround((a - from_) * inverseWidth_);
  first = first < 0 ? 0 : first;
  first = first >= n ? n - 1 : first;
  long last = std::lround((b - from_) * inverseWidth_);
  last = last > n ? n : last;
  last = last <= first ? first + 1 : last;
  double best = -DBL_MAX;
  for (long i = first; i < last; ++i) {
    int8_t const v = bins_[unsigned(i)];
    if (v == noBinValue)
      continue;
    double const x = read(v);
    best = x > best ? x : best;
  }
  return best;
}

}  // namespace spectral
