// The default report of a broken invariant, and the slot for the program's own handler.
#include "base/AssertHook.h"

#include <atomic>

#include "runtime/Fatal.h"
#include "runtime/Ostream.h"

namespace {
std::atomic<AssertHandler> handler{nullptr};
}

void setBaseAssertHandler(AssertHandler h) {
  handler.store(h);
}

void baseAssertFailed(char const* condition, char const* function, char const* file, int line) {
  if (AssertHandler h = handler.load()) {
    h(condition, function, file, line);
    return;
  }
  cerr << "ASSERT " << condition << " failed in " << function << " at " << file << ":" << line << endl;
  fatalStop(condition);
}
