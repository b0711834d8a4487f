// NamedSpectrumLine: a spectrum line with a title that can change and a change notifier that
// reaches listeners once per burst (the window's "current max", "peak" and "current average").
#pragma once

#include "client/tools/spectral/SpectralNotifier.h"
#include "client/tools/spectral/SpectrumLine.h"

namespace spectral {

class NamedSpectrumLine final : public SpectrumLine {
 public:
  explicit NamedSpectrumLine(string title) : SpectrumLine(title, -DBL_MAX, -DBL_MAX) {}

  IDependee* changed() override { return notifier_.target(); }
  void setTitle(string title) { setTitleText(title); }
  // New bins over a new range; listeners hear of it after the delay.
  void update(double from, double to, vector<int8_t> const& bins) {
    setRange(from, to);
    setData(bins);
    notifier_.fire();
  }
  // The same from n bytes, copied into the line's own storage.
  void update(double from, double to, int8_t const* bins, unsigned n) {
    setRange(from, to);
    setData(bins, n);
    notifier_.fire();
  }
  // The same, taking the bins' storage.
  void update(double from, double to, vector<int8_t>&& bins) {
    setRange(from, to);
    setData(static_cast<vector<int8_t>&&>(bins));
    notifier_.fire();
  }

 private:
  SpectralNotifier notifier_;
};

}  // namespace spectral
