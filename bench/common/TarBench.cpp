// tar.gz speed: packing and unpacking a 100 MB tree of 1,000 files, beside GNU tar -czf and
// -xzf on the same tree in the same run. Goal: ours_over_gnu stays <= 1.2 for both (wall time;
// GNU tar runs gzip as a second process, so it has two CPUs where we use one).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/tar/Tar.h"
#include "runtime/Ostream.h"
#include "runtime/tests/TempDir.h"

namespace {

constexpr unsigned fileCount = 1000;
constexpr unsigned fileSize = 100 * 1000;

// Text-like data (words from a small vocabulary), which compresses about as well as the
// packages and trees the client packs. The directory goes at the program's end: a handler
// registered with std::atexit inside this initialiser ran after the directory's name was
// destroyed and removed nothing, leaving the 100 MB tree and the archives after every run.
std::string const& work() {
  static TempDir folder("tar-bench");
  static std::string dir = [] {
    std::string const& root = folder.path();
    if (root.empty())
      return root;
    static char const* const words[] = {"alpha ", "router ", "42 ",   "link-up ", "0x1f ",   "interface ",
                                        "\n",     "bridge ", "zorv ", "7 ",       "ether1 ", "status "};
    uint32_t x = 12345;
    for (unsigned f = 0; f < fileCount; ++f) {
      std::string sub = root + "/tree/d" + std::to_string(f / 100);
      std::filesystem::create_directories(sub);
      std::string data;
      while (data.size() < fileSize) {
        x = x * 1103515245u + 12345u;
        data += words[(x >> 16) % 12];
      }
      data.resize(fileSize);
      std::ofstream(sub + "/f" + std::to_string(f), std::ios::binary).write(data.data(), fileSize);
    }
    return root;
  }();
  return dir;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void quiet() {
  cout.rdbuf(nullptr);
}

void BM_TarCreateGz(benchmark::State& state) {
  std::string root = work();
  if (root.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  quiet();
  double ours = 0, gnu = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bool ok = tarCreate(vector<string>{string((root + "/tree").c_str())},
                        string((root + "/ours.tar.gz").c_str()), true, TarProgress());
    ours += seconds(t0);
    t0 = std::chrono::steady_clock::now();
    int r = std::system(("tar -czf '" + root + "/gnu.tar.gz' -C '" + root + "' tree").c_str());
    gnu += seconds(t0);
    if (!ok || r != 0)
      state.SkipWithError("packing failed");
  }
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["gnu_s"] = gnu / double(state.iterations());
  state.counters["ours_over_gnu"] = ours / gnu;
  state.SetBytesProcessed(int64_t(state.iterations()) * fileCount * fileSize);
}

void BM_TarExtractGz(benchmark::State& state) {
  std::string root = work();
  if (root.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  quiet();
  std::string archive = root + "/in.tar.gz";
  if (std::system(("tar -czf '" + archive + "' -C '" + root + "' tree").c_str()) != 0) {
    state.SkipWithError("no archive");
    return;
  }
  double ours = 0, gnu = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(root + "/x-ours");
    std::filesystem::remove_all(root + "/x-gnu");
    std::filesystem::create_directories(root + "/x-gnu");
    auto t0 = std::chrono::steady_clock::now();
    bool ok = tarExtract(string(archive.c_str()), string((root + "/x-ours").c_str()), true, TarProgress());
    ours += seconds(t0);
    t0 = std::chrono::steady_clock::now();
    int r = std::system(("tar -xzf '" + archive + "' -C '" + root + "/x-gnu'").c_str());
    gnu += seconds(t0);
    if (!ok || r != 0)
      state.SkipWithError("unpacking failed");
  }
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["gnu_s"] = gnu / double(state.iterations());
  state.counters["ours_over_gnu"] = ours / gnu;
  state.SetBytesProcessed(int64_t(state.iterations()) * fileCount * fileSize);
}

BENCHMARK(BM_TarCreateGz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarExtractGz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
