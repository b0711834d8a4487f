// The zorv program's start, from starting the process to its first painted main window, beside
// a bare platform program (the platform sampler's X11 mode) painting one window. Both run as
// whole processes on a private Xvfb; the first paint is the first damage the X server reports
// on the screen after the start, seen through the DAMAGE extension, so neither program is
// changed or asked for anything. The fontconfig cache exists (the first round warms it).
// Goal: zorv_over_bare <= 2 (the third benchmark's, both sides timed in turns).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/tests/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A private Xvfb and a connection that watches the whole screen for damage.
class ScreenWatch {
 public:
  ScreenWatch() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd",   fd,          "-screen",
                                  "0",    "1280x1024x24", "-nolisten", "tcp"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    bool started = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (started && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (number.empty())
      return;
    name_ = ":" + number;
    dpy_ = XOpenDisplay(name_.c_str());
    int error = 0;
    if (!dpy_ || !XDamageQueryExtension(dpy_, &damageEvent_, &error))
      return;
    root_ = DefaultRootWindow(dpy_);
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    // Damage on the root reports drawing in every window on the screen.
    damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
    XSync(dpy_, False);
  }

  ~ScreenWatch() {
    if (dpy_)
      XCloseDisplay(dpy_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  bool ready() const { return damage_ != 0; }

  // Starts the program and answers the seconds to the first damage on the screen, or a
  // negative number when it did not paint within a minute. The program is ended after, and
  // its windows gone, before the next start.
  double timeFirstPaint(std::vector<std::string> args, std::string const& dir) {
    settle({});
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "ZORV_DISPLAY=", 13) != 0)
        env.push_back(*e);
    }
    env.push_back("DISPLAY=" + name_);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t child = 0;
    Clock::time_point start = Clock::now();
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
      return -1;
    double seconds = -1;
    std::set<Window> windows;
    Clock::time_point deadline = start + std::chrono::seconds(60);
    while (seconds < 0 && nextEvent(deadline)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == CreateNotify)
        windows.insert(e.xcreatewindow.window);
      else if (e.type == damageEvent_ + XDamageNotify)
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    settle(windows);
    return seconds;
  }

 private:
  // Waits for an event until the deadline; false when none came.
  bool nextEvent(Clock::time_point deadline) {
    while (!XPending(dpy_)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        return false;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0)
        return false;
    }
    return true;
  }

  // Waits until the ended program's windows are destroyed (the root is repainted where they
  // were), then forgets the damage so far.
  void settle(std::set<Window> windows) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!windows.empty() && nextEvent(deadline)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == DestroyNotify)
        windows.erase(e.xdestroywindow.window);
    }
    XSync(dpy_, False);
    XDamageSubtract(dpy_, damage_, None, None);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }

  pid_t xvfb_ = 0;
  std::string name_;
  Display* dpy_ = nullptr;
  Window root_ = 0;
  int damageEvent_ = 0;
  Damage damage_ = 0;
};

ScreenWatch& screen() {
  static ScreenWatch watch;
  return watch;
}

// A program directory of zorv's own, so that its data folder starts empty; removed at the end.
struct ZorvCopy {
  TempDir folder{"startup-bench"};
  std::string dir = folder.path(), program = dir + "/zorv";
  ZorvCopy() {
    std::string command = "mkdir -p '" + dir + "/data' && cp '" ZORV_PROGRAM "' '" + program + "'";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "bench: cannot copy zorv\n");
  }
};

ZorvCopy& zorvCopy() {
  static ZorvCopy copy;
  return copy;
}

double zorvSeconds = 0, bareSeconds = 0;

void runStarts(benchmark::State& state, std::vector<std::string> const& args, std::string const& dir,
               double& seconds) {
  ScreenWatch& watch = screen();
  if (!watch.ready()) {
    state.SkipWithError("no Xvfb with the DAMAGE extension");
    return;
  }
  // The first start fills the file caches and the fontconfig cache.
  (void)watch.timeFirstPaint(args, dir);
  double total = 0;
  for (auto _ : state) {
    double s = watch.timeFirstPaint(args, dir);
    if (s < 0) {
      state.SkipWithError("no paint within a minute");
      return;
    }
    state.SetIterationTime(s);
    total += s;
  }
  seconds = total / double(state.iterations());
}

void BM_ZorvStartToFirstPaint(benchmark::State& state) {
  ZorvCopy& copy = zorvCopy();
  runStarts(state, {copy.program}, copy.dir, zorvSeconds);
}

std::vector<std::string> const bareArgs{PLATFORM_SAMPLER, "--sheet", "gdi", "--display", "x11"};

void BM_BarePlatformWindowStart(benchmark::State& state) {
  runStarts(state, bareArgs, "/tmp", bareSeconds);
  if (zorvSeconds > 0 && bareSeconds > 0)
    state.counters["zorv_over_bare"] = zorvSeconds / bareSeconds;
}

// Both starts in turns within each iteration, their medians compared: on a loaded machine two
// benchmarks run one after the other see different loads.
void BM_ZorvBesideBareStartInTurn(benchmark::State& state) {
  ScreenWatch& watch = screen();
  ZorvCopy& copy = zorvCopy();
  if (!watch.ready()) {
    state.SkipWithError("no Xvfb with the DAMAGE extension");
    return;
  }
  std::vector<double> zorv, bare;
  for (auto _ : state) {
    double z = watch.timeFirstPaint({copy.program}, copy.dir);
    double b = watch.timeFirstPaint(bareArgs, "/tmp");
    if (z < 0 || b < 0) {
      state.SkipWithError("no paint within a minute");
      return;
    }
    zorv.push_back(z);
    bare.push_back(b);
    state.SetIterationTime(z + b);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["zorv_ms"] = median(zorv) * 1000;
  state.counters["bare_ms"] = median(bare) * 1000;
  state.counters["zorv_over_bare"] = median(zorv) / median(bare);
}

}  // namespace

BENCHMARK(BM_ZorvStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BarePlatformWindowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ZorvBesideBareStartInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
