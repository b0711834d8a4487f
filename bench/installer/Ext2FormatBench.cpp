// Formatting sparse image files with the installer's Ext2Formatter, side by side with
// mke2fs -t ext3 on the same size in the same directory ($TMPDIR, else /tmp). Goal: the
// formatter is no slower than mke2fs.
#include "installer/ext2/Ext2Formatter.h"
#include "runtime/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// In a directory of its own, removed at the program's end.
std::string imagePath() {
  static TempDir dir("ext2-bench");
  return dir.path().empty() ? std::string() : dir.file("image");
}

std::string mke2fsPath() {
  for (const char* path : {"/usr/sbin/mke2fs", "/sbin/mke2fs"})
    if (access(path, X_OK) == 0)
      return path;
  return "mke2fs";
}

void BM_Ext2Formatter(benchmark::State& state) {
  uint64_t size = uint64_t(state.range(0)) << 30;
  std::string path = imagePath();
  if (path.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
      state.SkipWithError("cannot create the image");
      return;
    }
    Ext2Formatter formatter(fd, size, "system", 0, true);
    int answer;
    do
      answer = formatter.step();
    while (answer >= 0 && answer <= 100);
    if (answer != 101) {
      state.SkipWithError("format failed");
      return;
    }
  }
  unlink(path.c_str());
}

void BM_Mke2fsExt3(benchmark::State& state) {
  uint64_t size = uint64_t(state.range(0)) << 30;
  std::string path = imagePath();
  if (path.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::string command = mke2fsPath() + " -q -F -t ext3 -L system '" + path + "' >/dev/null 2>&1";
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
      state.SkipWithError("cannot create the image");
      return;
    }
    close(fd);
    if (system(command.c_str()) != 0) {
      state.SkipWithError("mke2fs failed");
      return;
    }
  }
  unlink(path.c_str());
}

}  // namespace

// Sizes in GiB; wall time, since mke2fs works in a child process.
BENCHMARK(BM_Ext2Formatter)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mke2fsExt3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
