// ob::Runner: the signal table, the self-pipe and the set-up of the crash logger. The pipe handler
// only writes the signal number; the callbacks run later inside the loop.
#include "service/Runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/Ostream.h"
#include "service/CrashLogger.h"

namespace ob {

namespace {

struct SignalEntry {
  int mode = SIGNAL_DEFAULT;
  Runner::SignalCallback callback;
  struct sigaction saved;
};

// One entry per signal number 0 to 64, built before main.
SignalEntry signalTable[Runner::MAX_SIGNAL + 1];

// Read by the pipe handler: the write end, or -1.
volatile int signalPipeWrite = -1;

void pipeHandler(int signal) {
  int saved = errno;
  int fd = signalPipeWrite;
  if (fd >= 0) {
    int32_t n = signal;
    (void)!::write(fd, &n, sizeof n);
  }
  errno = saved;
}

void resetTable() {
  for (SignalEntry& e : signalTable) {
    e.mode = SIGNAL_DEFAULT;
    e.callback.clear();
  }
}

// The crash logger's stack. 8 KiB was enough for a 32-bit handler; an x86-64 signal frame with
// the vector registers takes several kB of it before the handler starts, and the report dumps a
// message.
constexpr size_t ALT_STACK_BYTES = 64 * 1024;

// "MemTotal" of /proc/meminfo in kB, 0 when unknown.
unsigned memTotalKb() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f)
    return 0;
  char line[128];
  unsigned kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "MemTotal: %u", &kb) == 1)
      break;
  }
  std::fclose(f);
  return kb;
}

}  // namespace

Runner* Runner::instance_ = nullptr;

Runner::Runner() {
  if (instance_) {
    cerr << "ERROR: created more than two runners\n" << flush;
    std::exit(1);
  }
  instance_ = this;
  long page = ::sysconf(_SC_PAGESIZE);
  uintptr_t here = reinterpret_cast<uintptr_t>(&page);
  stackTop_ = (here | uintptr_t(page - 1)) + 1;
  if (memTotalKb() > 40000) {
    altStack_ = std::malloc(ALT_STACK_BYTES);
    stack_t ss{};
    ss.ss_sp = altStack_;
    ss.ss_size = ALT_STACK_BYTES;
    if (altStack_ && ::sigaltstack(&ss, nullptr) != 0) {
      std::free(altStack_);
      altStack_ = nullptr;
    }
  }
  installCrashLogger(stackTop_);
  resetTable();
}

Runner::~Runner() {
  Runner::cleanup();
  removeCrashLogger();
  if (altStack_) {
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    std::free(altStack_);
  }
  instance_ = nullptr;
}

void Runner::cleanup() {
  // Every signal the runner changed goes back, not only those with a callback: one caught without
  // a callback kept the pipe handler after the pipe closed, and was swallowed from then on.
  for (int i = 0; i <= MAX_SIGNAL; ++i) {
    signalTable[i].callback.clear();
    if (signalTable[i].mode != SIGNAL_DEFAULT)
      (void)setSignalMode(i, SIGNAL_DEFAULT);
  }
  closePipe();
  ThinRunner::cleanup();
}

bool Runner::catchSignal(int signal, SignalCallback callback, bool install) {
  if (signal < 0 || signal > MAX_SIGNAL)
    return false;
  signalTable[signal].callback = std::move(callback);
  return install ? setSignalMode(signal, SIGNAL_CAUGHT) : true;
}

bool Runner::releaseSignal(int signal, bool restore) {
  if (signal < 0 || signal > MAX_SIGNAL)
    return false;
  signalTable[signal].callback.clear();
  return restore ? setSignalMode(signal, SIGNAL_DEFAULT) : true;
}

bool Runner::setSignalMode(int signal, int mode) {
  if (signal < 0 || signal > MAX_SIGNAL)
    return false;
  if (mode != SIGNAL_IGNORE && mode != SIGNAL_DEFAULT && mode != SIGNAL_CAUGHT)
    return false;
  SignalEntry& e = signalTable[signal];
  if (e.mode == mode)
    return true;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  if (mode == SIGNAL_IGNORE)
    action.sa_handler = SIG_IGN;
  else if (mode == SIGNAL_CAUGHT)
    action.sa_handler = &pipeHandler;
  else
    action = e.saved;

  // The pipe opens before the handler can write to it.
  if (mode == SIGNAL_CAUGHT && caught_++ == 0)
    openPipe();
  struct sigaction previous {};
  if (::sigaction(signal, &action, &previous) != 0) {
    if (mode == SIGNAL_CAUGHT && --caught_ == 0)
      closePipe();
    return false;
  }
  if (e.mode == SIGNAL_DEFAULT)
    e.saved = previous;
  if (e.mode == SIGNAL_CAUGHT && --caught_ == 0)
    closePipe();
  e.mode = mode;
  return true;
}

void Runner::openPipe() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    cerr << "ERROR: signal pipe failed (errno=" << errno << ")\n" << flush;
    return;
  }
  pipeRead_ = fds[0];
  pipeWrite_ = fds[1];
  signalPipeWrite = pipeWrite_;
  addSocket(pipeRead_, POLLIN, [this](int, int) { drainPipe(); });
}

void Runner::closePipe() {
  if (pipeRead_ < 0)
    return;
  signalPipeWrite = -1;
  (void)removeSocket(pipeRead_);
  ::close(pipeRead_);
  ::close(pipeWrite_);
  pipeRead_ = pipeWrite_ = -1;
}

void Runner::drainPipe() {
  int32_t numbers[32];
  for (;;) {
    ssize_t n = ::read(pipeRead_, numbers, sizeof numbers);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    for (ssize_t i = 0; i < n / ssize_t(sizeof(int32_t)); ++i) {
      int s = numbers[i];
      if (s < 0 || s > MAX_SIGNAL)
        continue;
      SignalEntry& e = signalTable[s];
      if (e.mode == SIGNAL_CAUGHT && e.callback) {
        // A copy: the callback may release its own signal.
        SignalCallback cb = e.callback;
        cb(s);
      }
      // The callback may have closed the pipe.
      if (pipeRead_ < 0)
        return;
    }
  }
}

}  // namespace ob
