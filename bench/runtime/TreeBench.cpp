// map beside std::map on shuffled int keys: insert, find and erase, both sides in the same
// iteration (alternating which goes first), each round checked to agree before it counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "SideBySide.h"
#include "runtime/Map.h"

namespace {

std::vector<int> shuffledKeys(unsigned count) {
  std::vector<int> k(count);
  std::iota(k.begin(), k.end(), 0);
  std::shuffle(k.begin(), k.end(), std::mt19937(42));
  return k;
}

// The two containers behind one face. `sum` folds the entries in key order, so that two maps
// holding the same entries give the same number.
struct Ours {
  map<int, int> m;
  void insert(int k) { m.insert(k, k); }
  bool find(int k) const { return m.find(k) != m.end(); }
  void erase(int k) { m.erase(k); }
  size_t size() const { return m.size(); }
  long long sum() const {
    long long s = 0;
    for (auto const& e : m)
      s = s * 31 + e.key + e.value;
    return s;
  }
};
struct Std {
  std::map<int, int> m;
  void insert(int k) { m.emplace(k, k); }
  bool find(int k) const { return m.find(k) != m.end(); }
  void erase(int k) { m.erase(k); }
  size_t size() const { return m.size(); }
  long long sum() const {
    long long s = 0;
    for (auto const& [k, v] : m)
      s = s * 31 + k + v;
    return s;
  }
};

char const* disagree(long long ours, long long theirs) {
  return ours == theirs ? nullptr : "map and std::map disagree";
}

// One untimed round of each first, so that neither pays the first page faults of the heap.
void warmUp(std::vector<int> const& keys) {
  Ours o;
  Std s;
  for (int k : keys) {
    o.insert(k);
    s.insert(k);
  }
}

void InsertBesideStd(benchmark::State& state) {
  auto keys = shuffledKeys(unsigned(state.range(0)));
  warmUp(keys);
  Ours o;
  Std s;
  auto fill = [&keys](auto& c) {
    for (int k : keys)
      c.insert(k);
    return (long long)c.size();
  };
  checkedSideBySide(
      state,
      [&] {
        // The teardown of the last round is not part of the insertion.
        o = Ours();
        s = Std();
      },
      [&] { return fill(o); }, [&] { return fill(s); }, disagree, "no goal of its own (erase's partner)");
  if (o.sum() != s.sum())
    state.SkipWithError("map and std::map hold different entries");
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void FindBesideStd(benchmark::State& state) {
  auto keys = shuffledKeys(unsigned(state.range(0)));
  Ours o;
  Std s;
  for (int k : keys) {
    o.insert(k);
    s.insert(k);
  }
  std::vector<int> probes(keys.rbegin(), keys.rend());
  for (int& p : probes)
    p = p % 2 ? p : -p - 1;  // half the probes miss
  auto findAll = [&probes](auto const& c) {
    long long found = 0;
    for (int k : probes)
      found += c.find(k);
    return found;
  };
  checkedSideBySide(
      state, [] {}, [&] { return findAll(o); }, [&] { return findAll(s); }, disagree, "no goal of its own");
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void EraseBesideStd(benchmark::State& state) {
  auto keys = shuffledKeys(unsigned(state.range(0)));
  std::vector<int> order(keys.rbegin(), keys.rend());
  warmUp(keys);
  Ours o;
  Std s;
  long long expected = 0;
  auto eraseAll = [&order](auto& c) {
    for (int k : order)
      c.erase(k);
    return (long long)c.size();
  };
  checkedSideBySide(
      state,
      [&] {
        for (int k : keys) {
          o.insert(k);
          s.insert(k);
        }
        expected = o.sum();
        if (expected != s.sum())
          state.SkipWithError("map and std::map hold different entries");
      },
      [&] { return eraseAll(o); }, [&] { return eraseAll(s); }, disagree, "goal ratio <= 1.0");
  if (o.size() || s.size())
    state.SkipWithError("an entry survived the erase");
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

BENCHMARK(InsertBesideStd)
    ->Name("map/insert beside std::map")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FindBesideStd)
    ->Name("map/find beside std::map")
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Each round of erase is one pass over a large tree whose nodes lie wherever the rounds before
// left them, and a round at a million keys takes longer than the default half second: with one
// or a few rounds a run's ratio was one sample of that scatter. Two seconds of rounds, for both
// sides alike.
BENCHMARK(EraseBesideStd)
    ->Name("map/erase beside std::map")
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(2.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
