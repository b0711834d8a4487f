// vector against std::vector: push_back (doubling) and insert (exact growth).
#include <benchmark/benchmark.h>

#include <vector>

#include "SideBySide.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace {

// Each timed call starts from an empty vector and destroys it before returning, so both sides pay
// for every regrowth and for the final free. A reserve on one side would make the ratio
// meaningless.
void PushBackInts(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  sideBySide(
      state,
      [n] {
        vector<int> v;
        for (unsigned i = 0; i < n; ++i)
          v.push_back(int(i));
        // Handing out the buffer's address keeps the compiler from dropping a loop whose result
        // nobody reads.
        benchmark::DoNotOptimize(v.data());
      },
      [n] {
        std::vector<int> v;
        for (unsigned i = 0; i < n; ++i)
          v.push_back(int(i));
        benchmark::DoNotOptimize(v.data());
      });
  state.SetLabel("goal ratio <= 1.2");
}
// sideBySide reports our time through SetIterationTime, which counts only with UseManualTime;
// without it the reported time would cover both sides.
BENCHMARK(PushBackInts)->Arg(1000)->Arg(1 << 20)->UseManualTime();

void PushBackBytes(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  sideBySide(
      state,
      [n] {
        vector<unsigned char> v;
        for (unsigned i = 0; i < n; ++i)
          v.push_back((unsigned char)i);
        benchmark::DoNotOptimize(v.data());
      },
      [n] {
        std::vector<unsigned char> v;
        for (unsigned i = 0; i < n; ++i)
          v.push_back((unsigned char)i);
        benchmark::DoNotOptimize(v.data());
      });
  state.SetLabel("goal ratio <= 1.2");
}
BENCHMARK(PushBackBytes)->Arg(1 << 20)->UseManualTime();

// These elements have constructors and destructors, so each push also pays for making and
// destroying a temporary string.
void PushBackStrings(benchmark::State& state) {
  sideBySide(
      state,
      [] {
        vector<string> v;
        for (int i = 0; i < 10000; ++i)
          v.push_back(string("element"));
        benchmark::DoNotOptimize(v.data());
      },
      [] {
        std::vector<std::string> v;
        for (int i = 0; i < 10000; ++i)
          v.push_back(std::string("element"));
        benchmark::DoNotOptimize(v.data());
      });
  state.SetLabel("goal ratio <= 1.2");
}
BENCHMARK(PushBackStrings)->UseManualTime();

// Inserting in the middle: a tail shift per insert, and an exact-size regrowth.
void InsertMiddle(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  sideBySide(
      state,
      [n] {
        vector<int> v;
        // The position is worked out afresh each time, since an insert may move the block. Four
        // rounds give 0, then 1 0, then 1 2 0, then 1 3 2 0.
        for (unsigned i = 0; i < n; ++i)
          v.insert(v.begin() + v.size() / 2, int(i));
        benchmark::DoNotOptimize(v.data());
      },
      [n] {
        std::vector<int> v;
        for (unsigned i = 0; i < n; ++i)
          v.insert(v.begin() + v.size() / 2, int(i));
        benchmark::DoNotOptimize(v.data());
      });
}
// Half the elements shift per insert, so the work is quadratic: about 250,000 ints moved for 1000
// inserts, 25 million for 10000.
BENCHMARK(InsertMiddle)->Arg(1000)->Arg(10000)->UseManualTime();

void InsertRangeAtEnd(benchmark::State& state) {
  // The source lies outside both vectors, so a regrowth cannot invalidate the range being
  // inserted.
  int chunk[64] = {};
  sideBySide(
      state,
      [&] {
        vector<int> v;
        for (int i = 0; i < 1000; ++i)
          v.insert(v.end(), chunk, chunk + 64);
        benchmark::DoNotOptimize(v.data());
      },
      [&] {
        std::vector<int> v;
        for (int i = 0; i < 1000; ++i)
          v.insert(v.end(), chunk, chunk + 64);
        benchmark::DoNotOptimize(v.data());
      });
  state.SetLabel("goal ratio <= 1.5");
}
BENCHMARK(InsertRangeAtEnd)->UseManualTime();

}  // namespace
