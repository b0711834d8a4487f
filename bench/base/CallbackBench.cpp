// Firing a CallbackList of 1,000 subscribers against calling a std::vector of std::function (and
// a std::list of them, the same linked shape), and copying function values against std::function.
#include <benchmark/benchmark.h>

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
