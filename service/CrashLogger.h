// The crash logger of a service process: on a fatal signal it writes a report (program, signal,
// registers, pending assertion, code mappings, stack, back trace, the context records of running
// code, the log tail) using only async-signal-safe calls, then lets the signal end the process.
#pragma once

#include <cstdint>

namespace ob {

class message;

// A note pushed by running code for the crash report: the function, the handler id (-1 when not
// known) and the message being worked on. Records live on the stack of the code that pushes them.
class CrashContext {
 public:
  CrashContext(char const* function, int handlerId, message const* msg);
  ~CrashContext();
  CrashContext(CrashContext const&) = delete;
  CrashContext& operator=(CrashContext const&) = delete;

  char const* function() const { return function_; }
  int handlerId() const { return handlerId_; }
  message const* msg() const { return msg_; }
  CrashContext const* previous() const { return previous_; }

  // The innermost record, or null.
  static CrashContext const* innermost();

 private:
  CrashContext* previous_;
  char const* function_;
  int handlerId_;
  message const* msg_;
};

// Installs the logger for SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE and SIGUSR2, saving the actions
// it replaces; `stackTop` bounds the stack dump and the frame walk.
void installCrashLogger(uintptr_t stackTop);
// Puts the saved actions back.
void removeCrashLogger();

}  // namespace ob
