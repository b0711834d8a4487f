// Crash capture: fatal signals (segmentation faults, bus errors, illegal instructions, arithmetic
// faults, traps) are caught on an alternate stack; the faulting thread appends a crash text to
// "data/crash.txt" in the program directory (mode 0600) and the program is started again with
// "--crashed", then the process ends with the signal. Only async-signal-safe calls run in the
// handler: everything it needs (modules, paths) is prepared when it is installed.
#pragma once

#include <csignal>
#include <cstdint>

#include "base/Debug.h"

// Records the main thread's stack top (an address in the frame of the start-up function: nothing
// at or above it is read), the main thread and the module list, and installs the handlers.
void installCrashHandler(void const* stackTop);

// For threads the program starts: records the calling thread's stack top in the thread map and
// gives it an alternate signal stack; the thread calls leaveCrashThread before it ends.
void enterCrashThread(void const* stackTop);
void leaveCrashThread();

// How the program is started again; replaceable so that tests can see the restart.
using CrashStarter = void (*)(char const* program, char const* argument);
void setCrashStarter(CrashStarter starter);  // null: the default (fork and exec)

// Where the crash text goes; by default getProgDir() + "data/crash.txt".
void setCrashFilePath(char const* path);
// Whether the raw stack bytes are written. Off by default: the stack may hold passwords, and the
// report is meant to be sent away.
void setCrashStackDump(bool on);

// What the crash text reports about a fault.
struct CrashContext {
  uint32_t code;      // exception code (see exceptionName)
  uintptr_t address;  // the faulting instruction
  uint64_t rip, eflags, rdi, rsi, rbp, rsp, rax, rbx, rcx, rdx;
  uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
};

// The name of an exception code, or null for a code not in the table.
char const* exceptionName(uint32_t code);
// The exception code of a signal as the handler sees it.
uint32_t exceptionCodeOf(int signal, siginfo_t const* info, uintptr_t sp);

// Sets the module list the crash text uses (installCrashHandler does it from getModules).
void setCrashModules(vector<ModuleRecord> const& modules);
// Writes one crash report to fd: the faulting thread's stack reaches from c.rsp up to top.
void writeCrashText(int fd, CrashContext const& c, uintptr_t top);

// The handler body: writes the report of the fault on the calling thread and starts the program
// again. Answers 1; a fault on a thread unknown to the capture is only reported on stdout.
int crashFilter(int signal, siginfo_t* info, void* ucontext);
