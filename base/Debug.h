// Diagnostic output and what crash reports and log lines need: the debug log with its tail of
// the last 200 characters, error texts, the program directory, the module list and back traces.
#pragma once

#include <cstdint>

#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Writes "DEBUG: <text>" as one line to cout and keeps text + "\n" in the log tail.
void debugLog(string const& text);
// The last 200 characters given to debugLog (each text followed by "\n").
string debugLogTail();
// The tail's bytes for the crash capture: readable without touching the heap.
char const* debugLogTailBytes(unsigned& length);

// "<n>:<the system's text for n>", or "<n>:" when the system has no text for it.
string formatErrorText(uint32_t n);
// formatErrorText of n, or of the calling thread's errno when n is 0.
string getLastErrorText(uint32_t n = 0);
string getLastWsaErrorText(uint32_t n = 0);

// The directory of the executable, ending in "/"; "./" when it cannot be found.
string getProgDir();

struct ModuleRecord {
  string name;     // file name without its directory
  uintptr_t base;  // lowest mapped address
  uintptr_t end;   // base + size; an address a lies in the module when base <= a <= end
};

// The modules loaded in the process; failures are written to errors.
vector<ModuleRecord> getModules(ostream& errors);
bool isInModules(vector<ModuleRecord> const& modules, uintptr_t address);
// Return addresses along the saved frame-pointer chain from fp, while fp lies above the caller's
// own frame and below top; addresses outside every module are left out. The walk stops where a
// saved frame pointer does not lead upwards, so a damaged chain cannot make it loop.
vector<uintptr_t> walkFrameChain(vector<ModuleRecord> const& modules, uintptr_t fp, uintptr_t top);
// "modules:" and one line per module sorted by base ("<base>-<end>\t<name>", hexadecimal): all
// of them, or only those holding one of the addresses.
void printModules(ostream& os, vector<ModuleRecord> const& modules, bool all,
                  vector<uintptr_t> const& addresses);
void printAllModules(ostream& os);

// Up to count return addresses of the calling thread; the first lies in captureBacktrace.
vector<uintptr_t> captureBacktrace(unsigned count);
// "backtrace:[a, b, ...]" in hexadecimal, from the caller of getBacktrace on.
string getBacktrace(unsigned count);
