// 1,000,000 firings of one event to 10 listeners: a Dependee with member listeners against a
// std::vector of std::function doing the same calls, with the allocations made per firing.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "bench/base/NewCounter.h"
#include "runtime/Alloc.h"

namespace {

constexpr int listenerCount = 10;
constexpr int firings = 1000000;

struct Sink {
  long seen = 0;
  // A real call on both sides, as a listener's handler is in practice.
  [[gnu::noinline]] void onEvent(IEvent* event) {
    benchmark::DoNotOptimize(event);
    ++seen;
  }
};

// Allocations (global operator new and the runtime's layer) since construction.
struct AllocSnapshot {
  uint64_t news = globalNewCount();
  uint64_t allocs = allocCounters().allocs + allocCounters().reallocs;
  uint64_t since() const {
    return globalNewCount() - news + allocCounters().allocs + allocCounters().reallocs - allocs;
  }
};

void DependeeFire(benchmark::State& state) {
  std::vector<Sink> sinks(listenerCount);
  ref_ptr<Dependee> source(new Dependee);
  for (Sink& s : sinks)
    source->addListener(makeListener(&s, &Sink::onEvent));
  IEvent event;
  uint64_t allocs = 0;
  for (auto _ : state) {
    AllocSnapshot before;
    for (int i = 0; i < firings; ++i)
      source->fire(&event);
    allocs += before.since();
  }
  if (sinks[0].seen != int64_t(state.iterations()) * firings)
    state.SkipWithError("a listener missed firings");
  state.counters["allocs/firing"] = double(allocs) / double(state.iterations() * firings);
  state.SetItemsProcessed(state.iterations() * firings);
}
BENCHMARK(DependeeFire)->Name("Dependee/1000000 firings to 10 listeners")->Unit(benchmark::kMillisecond);

void StdFunctionVectorFire(benchmark::State& state) {
  std::vector<Sink> sinks(listenerCount);
  std::vector<std::function<void(IEvent*)>> listeners;
  for (Sink& s : sinks)
    listeners.emplace_back([&s](IEvent* e) { s.onEvent(e); });
  IEvent event;
  uint64_t allocs = 0;
  for (auto _ : state) {
    AllocSnapshot before;
    for (int i = 0; i < firings; ++i)
      for (auto const& f : listeners)
        f(&event);
    allocs += before.since();
  }
  if (sinks[0].seen != int64_t(state.iterations()) * firings)
    state.SkipWithError("a listener missed firings");
  state.counters["allocs/firing"] = double(allocs) / double(state.iterations() * firings);
  state.SetItemsProcessed(state.iterations() * firings);
}
BENCHMARK(StdFunctionVectorFire)
    ->Name("std::vector<std::function>/1000000 firings to 10 listeners")
    ->Unit(benchmark::kMillisecond);

}  // namespace
