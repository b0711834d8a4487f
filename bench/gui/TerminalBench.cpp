// The terminal screen's feed beside the floor of any byte-stream consumer: splitting the same bytes
// into lines with memchr and copying each line. Plain log text and coloured directory listings,
// 10 MB each, as a device's console sends them. The goals are throughputs (bytes_per_second); the
// floor runs at memory speed and is printed as std_ns for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/runtime/SideBySide.h"
#include "gui/terminal/TerminalScreen.h"

namespace {

std::string plainLog(size_t bytes) {
  std::string s;
  for (unsigned i = 0; s.size() < bytes; ++i)
    s += "Dec 15 10:00:" + std::to_string(i % 60) + " router-" + std::to_string(i % 17) +
         " system,info link up on ether" + std::to_string(i % 8) + " at 1Gbps full duplex\r\n";
  return s;
}

std::string colouredListing(size_t bytes) {
  std::string s;
  for (unsigned i = 0; s.size() < bytes; ++i)
    s += "\033[0m-rw-r--r--  1 admin admin  " + std::to_string(1000 + i % 90000) + " Dec 15 \033[01;34mdir" +
         std::to_string(i) + "\033[0m  \033[01;32mscript" + std::to_string(i % 100) + ".rsc\033[0m\r\n";
  return s;
}

// The floor: every line found with memchr and copied once.
size_t splitLines(std::string const& bytes, std::vector<char>& line) {
  size_t lines = 0;
  char const* p = bytes.data();
  char const* end = p + bytes.size();
  while (p < end) {
    auto* nl = static_cast<char const*>(std::memchr(p, '\n', size_t(end - p)));
    char const* stop = nl ? nl + 1 : end;
    line.assign(p, stop);
    benchmark::DoNotOptimize(line.data());
    ++lines;
    p = stop;
  }
  return lines;
}

void feedSideBySide(benchmark::State& state, std::string const& bytes, char const* goal) {
  std::vector<char> line;
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  sideBySide(
      state,
      [&] {
        // 4 KB writes, as the view hands them on.
        for (size_t at = 0; at < bytes.size(); at += 4096) {
          size_t n = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
          benchmark::DoNotOptimize(screen->feed(bytes.data() + at, unsigned(n)));
        }
      },
      [&] { benchmark::DoNotOptimize(splitLines(bytes, line)); });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetLabel(goal);
}

void TerminalFeedPlainText(benchmark::State& state) {
  static std::string const bytes = plainLog(10u << 20);
  feedSideBySide(state, bytes, "goal: >= 20 MB/s");
}
BENCHMARK(TerminalFeedPlainText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void TerminalFeedColouredListing(benchmark::State& state) {
  static std::string const bytes = colouredListing(10u << 20);
  feedSideBySide(state, bytes, "goal: >= 5 MB/s");
}
BENCHMARK(TerminalFeedColouredListing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
