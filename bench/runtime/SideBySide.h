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

// The checked form, for rounds that compute something: `prepare` runs untimed before each round,
// both sides return a result, and `disagree(ours, std)` names a round whose results do not match
// (null when they do); such a round stops the benchmark. Reports std's time as "std_ms" and the
// ratio ours / std, with `goal` as the label.
template <class Prepare, class Ours, class Std, class Disagree>
void checkedSideBySide(benchmark::State& state, Prepare prepare, Ours ours, Std reference, Disagree disagree,
                       char const* goal) {
  using clock = std::chrono::steady_clock;
  double oursNs = 0, stdNs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    prepare();
    decltype(ours()) a{}, b{};
    auto t0 = clock::now();
    (oursFirst ? a : b) = oursFirst ? ours() : reference();
    auto t1 = clock::now();
    (oursFirst ? b : a) = oursFirst ? reference() : ours();
    auto t2 = clock::now();
    double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    double oursTime = oursFirst ? first : second;
    oursNs += oursTime;
    stdNs += oursFirst ? second : first;
    oursFirst = !oursFirst;
    if (char const* why = disagree(a, b)) {
      state.SkipWithError(why);
      return;
    }
    state.SetIterationTime(oursTime * 1e-9);
  }
  state.counters["std_ms"] = stdNs / 1e6 / double(state.iterations());
  state.counters["ratio"] = stdNs > 0 ? oursNs / stdNs : 0;
  state.SetLabel(goal);
}
