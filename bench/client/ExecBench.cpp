// Starting a configured tool: shellOpen of the argvecho stand-in (split, log lines, the layer's
// path search, spawn and reaping from the message wait) beside a bare posix_spawn and waitpid of
// the same program and arguments, the floor.
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "client/exec/Exec.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

extern char** environ;

namespace {

const std::string echoPath = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";

bool noChildren() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

void BM_ShellOpenArgvecho(benchmark::State& state) {
  platform::headless::install();
  setenv("ARGVECHO_OUT", "/dev/null", 1);
  string command = string(("\"" + echoPath + "\" a \"b c\" $(x)").c_str());
  for (auto _ : state) {
    if (shellOpen(command) != 0) {
      state.SkipWithError("the stand-in did not start");
      break;
    }
    platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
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
