// The spectral scan's data per scan and per density rebuild: one 2,000-bin scan through the run
// (peak hold over 100 held scans, the six history levels and the three lines) beside copying the
// bins and taking their maximum, the floor; and the density's init over 50,000 lines of 1,000
// bins beside a plain loop of the row formula over the same lines; and the heap a history holds
// after 10,000 scans of 1,000 bins beside the estimate its memory accounting keeps.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/runtime/SideBySide.h"
#include "client/tools/spectral/SpectralScanRun.h"
#include "platform/Clock.h"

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
  // Scans 100 ms apart on the virtual clock and a 10 s hold: each scan that comes lets the oldest
  // of 100 held go.
  platform::ScopedVirtualClock clock(1000000);
  ref_ptr<SpectralScanRun> run = new SpectralScanRun(nullptr);
  run->setPeakHoldSeconds(10);
  for (uint32_t i = 0; i < 100; ++i) {
    clock->advanceMs(100);
    run->handleScan(spectralScan(i, bins));
  }
  ob::message next = spectralScan(100, bins);
  uint32_t n = 101;
  checkedSideBySide(
      state,
      [&] {
        next = spectralScan(n++, bins);
        clock->advanceMs(100);
      },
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
      [&](int a, int b) {
        return a != b ? "the bin counts differ" : run->heldScans() != 100 ? "not 100 scans held" : nullptr;
      },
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

// The process's resident bytes.
size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// The heap is what malloc holds (mallinfo2) and, for blocks of up to 1 KB, which the runtime's
// allocator cuts from its own mapped runs that malloc never sees, the growth of the resident set
// beyond malloc's part: the two together are what the history costs the process.
struct HeldMemory {
  double held;
  double malloced;
  double resident;
  double estimate;
  double lines;
};

HeldMemory measureHistory() {
  constexpr unsigned scans = 10000;
  constexpr unsigned bins = 1000;
  vector<int8_t> b(bins, int8_t(0));
  struct mallinfo2 const m0 = mallinfo2();
  size_t const residentBefore = residentBytes();
  ref_ptr<SpectralHistory> history(new SpectralHistory);
  for (unsigned i = 0; i < scans; ++i) {
    for (unsigned k = 0; k < bins; ++k)
      b[k] = int8_t(-95 + int((k * 7 + i * 13) % 60));
    history->accountScan(bins, uint64_t(4000) << 20);
    history->addScan(0.1 * i, 2400e6, 2500e6, b);
  }
  struct mallinfo2 const m1 = mallinfo2();
  size_t const residentAfter = residentBytes();
  double const malloced = double(m1.uordblks + m1.hblkhd) - double(m0.uordblks + m0.hblkhd);
  double const resident = residentAfter > residentBefore ? double(residentAfter - residentBefore) : 0;
  return HeldMemory{resident > malloced ? resident : malloced, malloced, resident,
                    double(history->memoryInUse()), double(history->levelMap(0)->size())};
}

// The measuring side, in a fresh copy of this program (ZORV_SPECTRAL_MEMORY_SIDE set): the
// runtime's allocator keeps the runs it mapped, so a history built after other benchmarks would
// find them resident already. Prints "spectral-memory <held> <malloc> <resident> <estimate>
// <lines>".
void SpectralMemorySide(benchmark::State& state) {
  for (auto _ : state) {
    HeldMemory const m = measureHistory();
    std::fprintf(stderr, "spectral-memory %.0f %.0f %.0f %.0f %.0f\n", m.held, m.malloced, m.resident,
                 m.estimate, m.lines);
  }
}

[[maybe_unused]] int const spectralSideRegistered = [] {
  if (std::getenv("ZORV_SPECTRAL_MEMORY_SIDE"))
    benchmark::RegisterBenchmark("SpectralMemorySide", SpectralMemorySide)->Iterations(1);
  return 0;
}();

bool runMemorySide(HeldMemory& m) {
  char self[4096];
  ssize_t const n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    return false;
  self[n] = 0;
  std::string const command = std::string("ZORV_SPECTRAL_MEMORY_SIDE=1 '") + self +
                              "' --benchmark_filter=^SpectralMemorySide/ --benchmark_min_warmup_time=0"
                              " 2>&1 >/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return false;
  char line[512];
  bool ok = false;
  while (std::fgets(line, sizeof line, p))
    if (!ok && std::sscanf(line, "spectral-memory %lf %lf %lf %lf %lf", &m.held, &m.malloced, &m.resident,
                           &m.estimate, &m.lines) == 5)
      ok = true;
  return pclose(p) == 0 && ok;
}

void SpectralMemory(benchmark::State& state) {
  for (auto _ : state) {
    HeldMemory m{};
    if (!runMemorySide(m)) {
      state.SkipWithError("the measuring side did not report");
      return;
    }
    state.counters["held_bytes"] = benchmark::Counter(m.held);
    state.counters["malloc_bytes"] = benchmark::Counter(m.malloced);
    state.counters["resident_bytes"] = benchmark::Counter(m.resident);
    state.counters["estimate_bytes"] = benchmark::Counter(m.estimate);
    state.counters["lines"] = benchmark::Counter(m.lines);
    state.counters["ratio"] = benchmark::Counter(m.estimate > 0 ? m.held / m.estimate : 0);
    state.SetLabel("goal: ratio <= 1.5 (10,000 scans of 1,000 bins)");
  }
}
BENCHMARK(SpectralMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
