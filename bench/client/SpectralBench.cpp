// The spectral scan's data per scan and per density rebuild: one 2,000-bin scan through the run
// (peak hold over 100 held scans, the six history levels and the three lines) beside copying the
// bins and taking their maximum, the floor; and the density's init over 50,000 lines of 1,000
// bins beside a plain loop of the row formula over the same lines.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/runtime/SideBySide.h"
#include "client/tools/spectral/SpectralScanRun.h"

namespace {

using namespace spectral;

ob::message spectralScan(uint32_t i, unsigned bins) {
  ob::bytes mx;
  for (unsigned b = 0; b < bins; ++b)
    mx.push_back(static_cast<unsigned char>(int8_t(-95 + int((b * 7 + i * 13) % 60))));
  ob::message m;
  m.set<ob::U64>(scanFieldTime, uint64_t(i) * 100000u);
  m.set<ob::U32>(scanFieldFrom, 2400);
  m.set<ob::U32>(scanFieldTo, 2500);
  m.set<ob::Raw>(scanFieldMaximum, mx);
  m.set<ob::Raw>(scanFieldAverage, mx);
  return m;
}

void SpectralScan(benchmark::State& state) {
  constexpr unsigned bins = 2000;
  ref_ptr<SpectralScanRun> run = new SpectralScanRun(nullptr);
  run->setPeakHoldSeconds(3600);
  for (uint32_t i = 0; i < 100; ++i)
    run->handleScan(spectralScan(i, bins));
  ob::message next = spectralScan(100, bins);
  uint32_t n = 101;
  checkedSideBySide(
      state, [&] { next = spectralScan(n++, bins); },
      [&] {
        run->handleScan(next);
        return int(run->currentMax()->bins().size());
      },
      [&] {
        ob::bytes raw = next.get<ob::Raw>(scanFieldMaximum, ob::bytes());
        vector<int8_t> copy(reinterpret_cast<int8_t const*>(raw.data()),
                            reinterpret_cast<int8_t const*>(raw.data()) + raw.size());
        int8_t best = -128;
        for (int8_t v : copy)
          best = v > best ? v : best;
        benchmark::DoNotOptimize(best);
        return int(copy.size());
      },
      [](int a, int b) { return a == b ? nullptr : "the bin counts differ"; },
      "goal: ratio <= 5 (one 2,000-bin scan, 100 held)");
}
BENCHMARK(SpectralScan)->UseManualTime()->Unit(benchmark::kMicrosecond);

void SpectralDensityInit(benchmark::State& state) {
  constexpr unsigned lines = 50000;
  constexpr unsigned bins = 1000;
  ref_ptr<SpectralLineMap> map(new SpectralLineMap);
  for (unsigned i = 0; i < lines; ++i) {
    vector<int8_t> b;
    for (unsigned k = 0; k < bins; ++k)
      b.push_back(int8_t(-95 + int((k * 7 + i * 13) % 90)));
    ref_ptr<SpectrumLine> l(new SpectrumLine("max", 0, 1000, b));
    [[maybe_unused]] bool added = map->insert(1 + i, l.get());
  }
  ref_ptr<SpectralDensityCounts> density(new SpectralDensityCounts(map.get()));
  vector<uint32_t> plain;
  checkedSideBySide(
      state, [] {},
      [&] {
        density->init(bins, 0, 1000);
        density->setWindow(0, 1e9);
        return density->getScanCount();
      },
      [&] {
        plain.clear();
        plain.resize(bins * densityLevels, 0u);
        uint32_t counted = 0;
        double const step = 1000.0 / bins;
        for (auto const& e : map->lines()) {
          ++counted;
          for (unsigned c = 0; c < bins; ++c) {
            double const v = e.value->valueAt(c * step);
            if (v == -DBL_MAX)
              continue;
            int const d = int(v + 100);
            if (d >= 0 && d < 100)
              ++plain[c + unsigned(99 - d) * bins];
          }
        }
        return counted;
      },
      [](uint32_t a, uint32_t b) { return a == b ? nullptr : "the line counts differ"; },
      "goal: ratio <= 1.5 (50,000 lines of 1,000 bins)");
}
BENCHMARK(SpectralDensityInit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
