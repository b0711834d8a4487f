// Font files that arrive one after another: each is parsed and added on its own, so listing N
// files costs N parses (it cost N^2/2 when every arrival built the configuration again), beside
// building one configuration from all N at once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/RefPtr.h"
#include "drawing/FontManager.h"
#include "runtime/tests/TempDir.h"

namespace {

// N distinct paths of a few real font files (links in a scratch directory): fontconfig parses
// every path it is given.
class FontPaths {
 public:
  explicit FontPaths(unsigned n) {
    char const* fonts[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSans-BoldOblique.ttf"};
    for (unsigned i = 0; i < n; ++i) {
      std::string link = dir_.path() + "/font" + std::to_string(i) + ".ttf";
      std::string target = std::string("/usr/share/fonts/truetype/dejavu/") + fonts[i % 4];
      if (::symlink(target.c_str(), link.c_str()) != 0)
        std::perror("symlink");
      paths.push_back(string(link.c_str()));
    }
  }
  vector<string> paths;

 private:
  TempDir dir_{"fonts"};
};

void BM_FontFilesListedOneAfterAnother(benchmark::State& state) {
  FontPaths files(unsigned(state.range(0)));
  uint32_t parsed = 0;
  for (auto _ : state) {
    ref_ptr<FontManager> fonts = new FontManager(vector<string>());
    vector<string> listed;
    for (string const& path : files.paths) {
      listed.push_back(path);
      fonts->useFiles(listed);
    }
    parsed = fonts->filesParsed();
  }
  state.counters["files"] = double(files.paths.size());
  state.counters["parsed"] = double(parsed);
}
BENCHMARK(BM_FontFilesListedOneAfterAnother)
    ->Arg(100)
    ->Arg(400)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_FontFilesAllAtOnce(benchmark::State& state) {
  FontPaths files(unsigned(state.range(0)));
  uint32_t parsed = 0;
  for (auto _ : state) {
    ref_ptr<FontManager> fonts = new FontManager(files.paths);
    parsed = fonts->filesParsed();
  }
  state.counters["files"] = double(files.paths.size());
  state.counters["parsed"] = double(parsed);
}
BENCHMARK(BM_FontFilesAllAtOnce)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
