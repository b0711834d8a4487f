// map against std::map on 1,000,000 shuffled int keys: insert, find and erase, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "runtime/Map.h"

namespace {

constexpr int keyCount = 1000000;

std::vector<int> const& shuffledKeys() {
  static std::vector<int> keys = [] {
    std::vector<int> k(keyCount);
    std::iota(k.begin(), k.end(), 0);
    std::shuffle(k.begin(), k.end(), std::mt19937(42));
    return k;
  }();
  return keys;
}

// The two containers behind one face.
struct Ours {
  map<int, int> m;
  void insert(int k) { m.insert(k, k); }
  bool find(int k) const { return m.find(k) != m.end(); }
  void erase(int k) { m.erase(k); }
};
struct Std {
  std::map<int, int> m;
  void insert(int k) { m.emplace(k, k); }
  bool find(int k) const { return m.find(k) != m.end(); }
  void erase(int k) { m.erase(k); }
};

// One untimed round first, so that neither container pays the first page faults of the heap.
template <class C>
void warmUp() {
  C c;
  for (int k : shuffledKeys())
    c.insert(k);
}

template <class C>
void Insert(benchmark::State& state) {
  auto const& keys = shuffledKeys();
  warmUp<C>();
  for (auto _ : state) {
    C c;
    for (int k : keys)
      c.insert(k);
    benchmark::DoNotOptimize(c);
    state.PauseTiming();
    c = C();  // the teardown is not part of the insertion
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}

template <class C>
void Find(benchmark::State& state) {
  auto const& keys = shuffledKeys();
  C c;
  for (int k : keys)
    c.insert(k);
  std::vector<int> probes(keys.rbegin(), keys.rend());
  for (auto _ : state) {
    int found = 0;
    for (int k : probes)
      found += c.find(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}

template <class C>
void Erase(benchmark::State& state) {
  auto const& keys = shuffledKeys();
  std::vector<int> order(keys.rbegin(), keys.rend());
  warmUp<C>();
  for (auto _ : state) {
    state.PauseTiming();
    C c;
    for (int k : keys)
      c.insert(k);
    state.ResumeTiming();
    for (int k : order)
      c.erase(k);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}

BENCHMARK(Insert<Ours>)->Name("map/insert")->Unit(benchmark::kMillisecond);
BENCHMARK(Insert<Std>)->Name("std::map/insert")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<Ours>)->Name("map/find")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<Std>)->Name("std::map/find")->Unit(benchmark::kMillisecond);
BENCHMARK(Erase<Ours>)->Name("map/erase")->Unit(benchmark::kMillisecond);
BENCHMARK(Erase<Std>)->Name("std::map/erase")->Unit(benchmark::kMillisecond);

}  // namespace
