// The progress dots (see Progress.h).
#include "installer/disk/Progress.h"

#include "installer/init/Console.h"
#include "installer/sys/System.h"

namespace installer {

volatile sig_atomic_t progressSeconds = 0;

namespace {

// Runs at any point of the main flow: only the async-signal-safe calls of the system layer.
void progressTick(int) {
  int savedErrno = errno;
  progressSeconds = progressSeconds + 1;
  (void)sys::os().write(1, ".", 1);
  (void)sys::os().alarm(1);
  errno = savedErrno;
}

void setAlarmHandler(void (*handler)(int)) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  (void)sys::os().sigaction(SIGALRM, &action, nullptr);
}

}  // namespace

void startProgressDots() {
  setAlarmHandler(progressTick);
  (void)sys::os().alarm(1);
}

void stopProgressDots() {
  consoleWrite("\n");
  // An alarm already armed then arrives ignored instead of re-arming itself.
  setAlarmHandler(SIG_IGN);
}

void printProgress(const char* text) {
  consoleWrite(text);
  startProgressDots();
}

}  // namespace installer
