// Starting a configured tool: shellOpen of the argvecho stand-in (split, log lines, the layer's
// path search, spawn and reaping from the message wait) beside a bare posix_spawn and waitpid of
// the same program and arguments, the floor.
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "client/exec/Exec.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

extern char** environ;

namespace {

const std::string echoPath = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";

// The process's children, reaped or not yet, from every thread's list in /proc.
std::set<long> children() {
  std::set<long> found;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks)
    return found;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    long pid;
    while (list >> pid)
      found.insert(pid);
  }
  closedir(tasks);
  return found;
}

// The started tool is reaped once no child is left beyond those there before it: another
// benchmark's world may keep children of its own (a test server, a display) for the whole run.
bool onlyChildrenOf(std::set<long> const& before) {
  for (long pid : children())
    if (!before.count(pid))
      return false;
  return true;
}

void BM_ShellOpenArgvecho(benchmark::State& state) {
  platform::headless::install();
  setenv("ARGVECHO_OUT", "/dev/null", 1);
  string command = string(("\"" + echoPath + "\" a \"b c\" $(x)").c_str());
  std::set<long> const before = children();
  for (auto _ : state) {
    if (shellOpen(command) != 0) {
      state.SkipWithError("the stand-in did not start");
      break;
    }
    platform::runNestedLoop({nullptr, [&before] { return onlyChildrenOf(before); }, nullptr});
  }
}
BENCHMARK(BM_ShellOpenArgvecho)->Unit(benchmark::kMillisecond);

void BM_PosixSpawnArgvecho(benchmark::State& state) {
  setenv("ARGVECHO_OUT", "/dev/null", 1);
  std::string a = "a", bc = "b c", x = "$(x)", program = echoPath;
  char* argv[] = {program.data(), a.data(), bc.data(), x.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("the stand-in did not start");
      break;
    }
    waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_PosixSpawnArgvecho)->Unit(benchmark::kMillisecond);

}  // namespace
