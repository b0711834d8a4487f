// string against std::string: appends (byte-wise appends must stay linear), searches, compares.
#include <benchmark/benchmark.h>

#include <string>

#include "SideBySide.h"
#include "runtime/String.h"

namespace {

// Byte-wise appends: no geometric growth, so a new block every 8 bytes; realloc keeps it linear.
void AppendBytes(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  sideBySide(
      state,
      [n] {
        string s;
        for (unsigned i = 0; i < n; ++i)
          s.push_back(char(i));
        benchmark::DoNotOptimize(s.data());
      },
      [n] {
        std::string s;
        for (unsigned i = 0; i < n; ++i)
          s.push_back(char(i));
        benchmark::DoNotOptimize(s.data());
      });
  state.SetComplexityN(n);
}
BENCHMARK(AppendBytes)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->UseManualTime()->Complexity();

void AppendChunks(benchmark::State& state) {
  char const chunk[] = "0123456789abcdef";
  sideBySide(
      state,
      [&] {
        string s;
        for (int i = 0; i < 4096; ++i)
          s.append(chunk, 16u);
        benchmark::DoNotOptimize(s.data());
      },
      [&] {
        std::string s;
        for (int i = 0; i < 4096; ++i)
          s.append(chunk, 16);
        benchmark::DoNotOptimize(s.data());
      });
}
BENCHMARK(AppendChunks)->UseManualTime();

std::string haystack() {
  std::string text;
  for (int i = 0; text.size() < 65536; ++i)
    text += "object " + std::to_string(i) + " name=device-" + std::to_string(i * 7) + ";";
  return text + "needle-at-the-end";
}

void FindNeedle(benchmark::State& state) {
  std::string text = haystack();
  string ours(text.data(), unsigned(text.size()));
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(ours.find("needle-at")); },
      [&] { benchmark::DoNotOptimize(text.find("needle-at")); });
}
BENCHMARK(FindNeedle)->UseManualTime();

void FindByte(benchmark::State& state) {
  std::string text = haystack();
  string ours(text.data(), unsigned(text.size()));
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(ours.find('!')); },
      [&] { benchmark::DoNotOptimize(text.find('!')); });
}
BENCHMARK(FindByte)->UseManualTime();

void FindFirstOf(benchmark::State& state) {
  std::string text = haystack();
  string ours(text.data(), unsigned(text.size()));
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(ours.find_first_of("!?#")); },
      [&] { benchmark::DoNotOptimize(text.find_first_of("!?#")); });
}
BENCHMARK(FindFirstOf)->UseManualTime();

// Both sides must agree on the order first; each timed call runs the compare 64 times so the
// clock's own cost does not swamp a 16-byte compare.
void Compare(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  std::string a(n, 'x'), b(n, 'x');
  b.back() = 'y';
  string oa(a.data(), n), ob(b.data(), n);
  if ((oa.compare(ob) < 0) != (a.compare(b) < 0) || oa.compare(ob) == 0) {
    state.SkipWithError("string and std::string disagree on the order");
    return;
  }
  sideBySide(
      state,
      [&] {
        for (int k = 0; k < 64; ++k) {
          benchmark::DoNotOptimize(oa);
          benchmark::DoNotOptimize(oa.compare(ob));
        }
      },
      [&] {
        for (int k = 0; k < 64; ++k) {
          benchmark::DoNotOptimize(a);
          benchmark::DoNotOptimize(a.compare(b));
        }
      });
  state.SetLabel(n >= 1024 ? "64 compares per iteration; goal ratio <= 1.0"
                           : "64 compares per iteration; no goal");
}
BENCHMARK(Compare)->Arg(16)->Arg(1024)->UseManualTime();

}  // namespace
