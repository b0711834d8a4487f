// SpectrumLine: one scan as a chart series over frequency: signed-byte dBm bins evenly spread
// between two frequencies in Hz. 127 marks a bin without value; values below -100 read as -100.
#pragma once

#include <cstdint>

#include "drawing/chart/ChartData.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace spectral {

inline constexpr int8_t noBinValue = 127;
inline constexpr double floorDbm = -100;

// Makes `into` a copy of the n bins, in the storage it holds when that is large enough.
void copyBins(vector<int8_t>& into, int8_t const* bins, unsigned n);

class SpectrumLine : public ChartData {
 public:
  SpectrumLine(string title, double from, double to, vector<int8_t> bins = {});

  // Never fires: a line's bins change only through setData, and its owners announce that.
  IDependee* changed() override;
  string getTitle() override { return title_; }
  string getXUnit() override { return "hz"; }
  string getUnit() override { return "dbm"; }
  // The frequency range.
  ChartRange getTimeSpan() override { return ChartRange{from_, to_}; }
  // The smallest and largest value over the bins with a value (both arguments are ignored).
  ChartRange getValueRange(double from, double to) override;
  // The argument is ignored: reading starts at the first bin with a value.
  void find(double x) override;
  // (centre frequency, value) per bin; one gap for each run of bins without value.
  ChartSample getNext() override;
  // Linear between the two bin centres around the frequency; -DBL_MAX outside the centres or
  // next to a bin without value.
  double valueAt(double frequency) override;
  // The largest value over the bins between the two frequencies; -DBL_MAX for none.
  double getRange(double a, double b) override;

  void setRange(double from, double to);
  void setData(vector<int8_t> const& bins);
  void setData(vector<int8_t>&& bins);
  // The same from n bytes in place, into the storage the line already holds.
  void setData(int8_t const* bins, unsigned n);
  // Exchanges the bins with other's, storage and all.
  void swapBins(vector<int8_t>& other);
  vector<int8_t> const& bins() const { return bins_; }
  double from() const { return from_; }
  double to() const { return to_; }
  // No bins, or a range that is not increasing: nothing to read.
  bool isEmpty() const { return binWidth_ <= 0; }

 protected:
  ~SpectrumLine() override = default;
  void setTitleText(string title) { title_ = title; }

 private:
  void recompute();
  static double read(int8_t v) { return v < floorDbm ? floorDbm : double(v); }

  string title_;
  double from_;
  double to_;
  double binWidth_ = 0;
  double inverseWidth_ = 0;
  vector<int8_t> bins_;
  unsigned cursor_ = 0;
};

}  // namespace spectral
