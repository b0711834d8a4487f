// Parse of a record whose u32 field ids a peer chose to share a few home slots of the field
// table, beside a record of as many ordinary ids. Goal: crowd_ratio (crowded time / ordinary
// time) at most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "message/Message.h"

using namespace ob;

namespace {

constexpr uint32_t FIELDS = 12000;

// 12,000 u32 fields end in an array of 11 << 11 slots. Ids whose keys agree modulo that capacity
// agree modulo every smaller one too, so they share a home at every growth step; a few
// neighbouring homes hold all of them.
message crowdedRecord() {
  constexpr uint32_t span = 11u << 11;
  message m;
  uint32_t made = 0;
  for (uint32_t home = 0; made < FIELDS; ++home)
    for (uint32_t key = span * ((KIND_U32 + span - 1) / span) + home;
         key < (KIND_U32 | 0xFFFFFF) && made < FIELDS; key += span, ++made)
      m.set<U32>(key & 0xFFFFFF, made);
  return m;
}

message ordinaryRecord() {
  message m;
  for (uint32_t i = 0; i < FIELDS; ++i)
    m.set<U32>(0x100000 + i * 7, i);
  return m;
}

void BM_ParseCrowdedU32Record(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  bytes crowded = crowdedRecord().flatten();
  bytes ordinary = ordinaryRecord().flatten();
  auto parse = [](bytes const& flat) {
    message m(flat);
    if (m.fieldCount() != FIELDS)
      std::abort();
    benchmark::DoNotOptimize(m.fieldCount());
  };
  double crowdedNs = 0, ordinaryNs = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    parse(crowded);
    auto t1 = clock::now();
    parse(ordinary);
    auto t2 = clock::now();
    double c = std::chrono::duration<double, std::nano>(t1 - t0).count();
    crowdedNs += c;
    ordinaryNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(c * 1e-9);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(crowded.size()));
  state.counters["record bytes"] = double(crowded.size());
  state.counters["ordinary_us"] = ordinaryNs / 1e3 / double(state.iterations());
  state.counters["crowd_ratio"] = ordinaryNs > 0 ? crowdedNs / ordinaryNs : 0;
  state.SetLabel("goal crowd_ratio <= 3");
}
BENCHMARK(BM_ParseCrowdedU32Record)->UseManualTime();

}  // namespace
