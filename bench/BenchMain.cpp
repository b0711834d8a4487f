// The main of every bench_<library>: the heap is held in one shape for the whole run and each
// benchmark warms up before it is timed, so that a side-by-side ratio does not swing with where
// glibc happened to trim or map a block in the first rounds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bench/support/AfterTheRun.h"
#include "runtime/LogOutput.h"

namespace bench_support {
namespace {

std::vector<std::function<void()>>& registered() {
  static auto* done = new std::vector<std::function<void()>>;
  return *done;
}

}  // namespace

void afterTheRun(std::function<void()> done) {
  registered().push_back(std::move(done));
}

void runAfterTheRun() {
  std::vector<std::function<void()>> done = std::move(registered());
  registered().clear();
  for (auto it = done.rbegin(); it != done.rend(); ++it)
    (*it)();
}

}  // namespace bench_support

int main(int argc, char** argv) {
  // The benchmarks' own lines and a JSON report on standard output stay whole: the log of the
  // code under test goes to standard error.
  sendLogToStandardError();
  // Fixed thresholds: by default glibc moves them as blocks come and go (a freed large block
  // raises the mmap threshold), so a later round allocates differently from the first. Nothing
  // below 64 MB is mapped on its own, and freed memory stays with the process.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  std::vector<char*> args(argv, argv + argc);
  bool warmupGiven = false;
  for (char* a : args)
    if (std::strncmp(a, "--benchmark_min_warmup_time", 27) == 0)
      warmupGiven = true;
  static char warmup[] = "--benchmark_min_warmup_time=0.2";
  if (!warmupGiven)
    args.insert(args.begin() + 1, warmup);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  bench_support::runAfterTheRun();
  benchmark::Shutdown();
  return 0;
}
