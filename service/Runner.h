// ob::Runner: the one loop object of a service process. On top of ob::ThinRunner it turns caught
// signals into loop callbacks through a self-pipe and installs the crash logger.
#pragma once

#include <csignal>

#include "service/ThinRunner.h"

namespace ob {

enum SignalMode { SIGNAL_IGNORE = 0, SIGNAL_DEFAULT = 2, SIGNAL_CAUGHT = 3 };

class Runner : public ThinRunner {
 public:
  using SignalCallback = function<void(int signal)>;
  static constexpr int MAX_SIGNAL = 64;

  // A second Runner while one exists ends the process with status 1.
  Runner();
  ~Runner() override;

  // Drops every callback and restores the saved action of every signal the runner changed, then
  // frees what the loop holds.
  void cleanup() override;

  // The callback runs inside the loop for each delivery of the signal. With `install` the signal
  // is switched to the caught mode.
  [[nodiscard]] bool catchSignal(int signal, SignalCallback callback, bool install = true);
  // Drops the callback; with `restore` the action in force before catching comes back.
  [[nodiscard]] bool releaseSignal(int signal, bool restore = true);
  // Mode 0 ignores, 2 restores the action saved when the signal last left mode 2, 3 catches
  // through the pipe. Numbers above 64 are refused.
  [[nodiscard]] bool setSignalMode(int signal, int mode);

  // The pipe's descriptors (-1 while no signal is caught); for tests.
  int signalPipeRead() const { return pipeRead_; }
  int caughtCount() const { return caught_; }

  // The process's Runner, or null.
  static Runner* instance() { return instance_; }
  // The end of the stack page the Runner was made on: the crash report reads the stack below it.
  uintptr_t stackTop() const { return stackTop_; }

 private:
  void openPipe();
  void closePipe();
  void drainPipe();

  static Runner* instance_;
  int pipeRead_ = -1;
  int pipeWrite_ = -1;
  int caught_ = 0;
  uintptr_t stackTop_ = 0;
  void* altStack_ = nullptr;
};

}  // namespace ob
