// string against std::string: appends (byte-wise appends must stay linear), searches, compares.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
  state.SetLabel("goal ratio <= 1.5");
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
  state.SetLabel("goal ratio <= 1.5");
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

// Where the two texts of a compare lie decides much of its speed: with 64-byte loads a pair
// whose texts sit at different offsets within a cache line costs up to a quarter more than a
// pair at the same offset, for memcmp and for ours alike. Left to the heap, each side's pair lay
// wherever its blocks fell (in a fresh heap std's two texts 16 bytes apart within a line, ours 32,
// after other benchmarks anything), and that, not the compare, swung the ratio. So both sides
// compare the same four placements: pairs whose texts start at the same offsets within a page
// (ours 4 bytes further on: a string's block begins with its length word), the second text at
// each 16-byte step against the first within a line. The texts lie in four different quarters
// of the page, so that they do not crowd the same sets of the first-level cache.
struct Placement {
  uintptr_t first, second;
};
constexpr uintptr_t pageBytes = 4096;
constexpr Placement placements[] = {{0, 1024}, {2064, 3104}, {32, 1088}, {2096, 3168}};
constexpr unsigned placementCount = sizeof placements / sizeof placements[0];

// Makes texts of n bytes ('x', the second of each pair ending in 'y') until every placement's
// page offsets (plus `shift`) hold one; spacer blocks of random sizes between the tries move the
// heap's next block on. False when the heap offered no such place in many tries.
template <class Text>
bool placeTexts(Text (&first)[placementCount], Text (&second)[placementCount], unsigned n, uintptr_t shift) {
  std::vector<Text> tried;
  std::vector<void*> spacers;
  std::mt19937 rng(7);
  bool haveFirst[placementCount] = {}, haveSecond[placementCount] = {};
  unsigned missing = 2 * placementCount;
  for (unsigned tries = 0; missing && tries < 40000; ++tries) {
    Text t(n, 'x');
    uintptr_t at = (reinterpret_cast<uintptr_t>(t.data()) - shift) % pageBytes;
    bool kept = false;
    for (unsigned i = 0; i < placementCount && !kept; ++i) {
      if (!haveFirst[i] && at == placements[i].first) {
        first[i] = std::move(t);
        haveFirst[i] = kept = true;
      } else if (!haveSecond[i] && at == placements[i].second) {
        t.back() = 'y';
        second[i] = std::move(t);
        haveSecond[i] = kept = true;
      }
    }
    if (kept) {
      --missing;
    } else {
      tried.push_back(std::move(t));
      spacers.push_back(std::malloc(8 + rng() % 512));
    }
  }
  for (void* s : spacers)
    std::free(s);
  return missing == 0;
}

// Both sides must agree on the order first; each timed call runs the compare 64 times (16 over
// each placement) so the clock's own cost does not swamp a 16-byte compare.
void Compare(benchmark::State& state) {
  unsigned n = unsigned(state.range(0));
  std::string a[placementCount], b[placementCount];
  string oa[placementCount], ob[placementCount];
  if (!placeTexts(a, b, n, 0) || !placeTexts(oa, ob, n, 4)) {
    state.SkipWithError("no heap block at the wanted places");
    return;
  }
  for (unsigned i = 0; i < placementCount; ++i) {
    if ((oa[i].compare(ob[i]) < 0) != (a[i].compare(b[i]) < 0) || oa[i].compare(ob[i]) == 0) {
      state.SkipWithError("string and std::string disagree on the order");
      return;
    }
  }
  sideBySide(
      state,
      [&] {
        for (int k = 0; k < 64; ++k) {
          unsigned i = unsigned(k) % placementCount;
          benchmark::DoNotOptimize(oa[i]);
          benchmark::DoNotOptimize(oa[i].compare(ob[i]));
        }
      },
      [&] {
        for (int k = 0; k < 64; ++k) {
          unsigned i = unsigned(k) % placementCount;
          benchmark::DoNotOptimize(a[i]);
          benchmark::DoNotOptimize(a[i].compare(b[i]));
        }
      });
  state.SetLabel(n >= 1024 ? "64 compares per iteration; goal ratio <= 1.0"
                           : "64 compares per iteration; no goal");
}
BENCHMARK(Compare)->Arg(16)->Arg(1024)->UseManualTime();

}  // namespace
