// Runs our operation and the C++ library's equivalent in the same iteration and reports both:
// the benchmark's time is ours, "std_ns" is the library's per iteration, "ratio" ours / std.
// Which side runs first alternates, so that neither always finds the caches the other left.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <class Ours, class Std>
void sideBySide(benchmark::State& state, Ours ours, Std reference) {
  using clock = std::chrono::steady_clock;
  double oursNs = 0, stdNs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double a, b;
    if (oursFirst) {
      auto t0 = clock::now();
      ours();
      auto t1 = clock::now();
      reference();
      auto t2 = clock::now();
      a = std::chrono::duration<double, std::nano>(t1 - t0).count();
      b = std::chrono::duration<double, std::nano>(t2 - t1).count();
    } else {
      auto t0 = clock::now();
      reference();
      auto t1 = clock::now();
      ours();
      auto t2 = clock::now();
      b = std::chrono::duration<double, std::nano>(t1 - t0).count();
      a = std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    oursFirst = !oursFirst;
    oursNs += a;
    stdNs += b;
    state.SetIterationTime(a * 1e-9);
  }
  double n = double(state.iterations());
  state.counters["std_ns"] = benchmark::Counter(n ? stdNs / n : 0);
  state.counters["ratio"] = benchmark::Counter(stdNs > 0 ? oursNs / stdNs : 0);
}
