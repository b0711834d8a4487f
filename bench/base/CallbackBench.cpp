// Firing a CallbackList of 1,000 subscribers against calling a std::vector of std::function (and
// a std::list of them, the same linked shape), and copying function values against std::function.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <list>
#include <vector>

#include "base/CallbackList.h"

namespace {

constexpr int subscriberCount = 1000;

struct Listener {
  long sum = 0;
  void onChange(int v) { sum += v; }
};

void CallbackListFire(benchmark::State& state) {
  std::vector<Listener> listeners(subscriberCount);
  Callbacks<void(int)> holder;
  holder.create();
  std::vector<ref_ptr<IBase>> subs;
  subs.reserve(subscriberCount);
  for (Listener& l : listeners)
    subs.emplace_back(holder.connect(function<void(int)>(&l, &Listener::onChange)));
  for (auto _ : state)
    holder.fire(1);
  benchmark::DoNotOptimize(listeners[0].sum);
  state.SetItemsProcessed(state.iterations() * subscriberCount);
}
BENCHMARK(CallbackListFire)->Name("CallbackList/fire 1000");

// The same subscribers as plain std::function values in a standard container.
template <class Container>
void StdFunctionsFire(benchmark::State& state) {
  std::vector<Listener> listeners(subscriberCount);
  Container subs;
  for (Listener& l : listeners)
    subs.emplace_back([&l](int v) { l.onChange(v); });
  for (auto _ : state) {
    for (auto const& f : subs)
      f(1);
  }
  benchmark::DoNotOptimize(listeners[0].sum);
  state.SetItemsProcessed(state.iterations() * subscriberCount);
}
BENCHMARK_TEMPLATE(StdFunctionsFire, std::vector<std::function<void(int)>>)
    ->Name("std::vector<std::function>/call 1000");
BENCHMARK_TEMPLATE(StdFunctionsFire, std::list<std::function<void(int)>>)
    ->Name("std::list<std::function>/call 1000");

// Side by side with the linked shape of the same size: each iteration fires our list and calls
// every std::function of a std::list, alternating which goes first. Both must have called every
// subscriber once per round. Goal: ratio (ours / std::list) <= 1.2.
void CallbackListBesideStdList(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  std::vector<Listener> ours(subscriberCount), theirs(subscriberCount);
  Callbacks<void(int)> holder;
  holder.create();
  std::vector<ref_ptr<IBase>> subs;
  subs.reserve(subscriberCount);
  for (Listener& l : ours)
    subs.emplace_back(holder.connect(function<void(int)>(&l, &Listener::onChange)));
  std::list<std::function<void(int)>> list;
  for (Listener& l : theirs)
    list.emplace_back([&l](int v) { l.onChange(v); });
  double oursNs = 0, stdNs = 0;
  bool oursFirst = true;
  auto fireOurs = [&] { holder.fire(1); };
  auto fireStd = [&] {
    for (auto const& f : list)
      f(1);
  };
  for (auto _ : state) {
    auto t0 = clock::now();
    oursFirst ? fireOurs() : fireStd();
    auto t1 = clock::now();
    oursFirst ? fireStd() : fireOurs();
    auto t2 = clock::now();
    double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    oursNs += oursFirst ? first : second;
    stdNs += oursFirst ? second : first;
    oursFirst = !oursFirst;
    state.SetIterationTime((oursFirst ? second : first) * 1e-9);
  }
  for (int i = 0; i < subscriberCount; ++i)
    if (ours[size_t(i)].sum != long(state.iterations()) || theirs[size_t(i)].sum != long(state.iterations()))
      state.SkipWithError("a subscriber was missed");
  state.SetItemsProcessed(state.iterations() * subscriberCount);
  state.counters["std_list_ns"] = stdNs / double(state.iterations());
  state.counters["ratio"] = stdNs > 0 ? oursNs / stdNs : 0;
  state.SetLabel("goal ratio <= 1.0");
}
BENCHMARK(CallbackListBesideStdList)->Name("CallbackList/fire 1000 beside std::list")->UseManualTime();

void FunctionCopyBoundMember(benchmark::State& state) {
  Listener l;
  function<void(int)> f(&l, &Listener::onChange);
  for (auto _ : state) {
    function<void(int)> copy(f);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(FunctionCopyBoundMember)->Name("function/copy bound member");

void StdFunctionCopy(benchmark::State& state) {
  Listener l;
  std::function<void(int)> f = [&l](int v) { l.onChange(v); };
  for (auto _ : state) {
    std::function<void(int)> copy(f);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(StdFunctionCopy)->Name("std::function/copy one-pointer lambda");

}  // namespace
