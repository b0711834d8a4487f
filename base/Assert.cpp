// assertFailed: the assertion line, then a write to address 0.
#include "base/Assert.h"

#include <csignal>
#include <cstdlib>

#include "base/Version.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"

void assertFailed(char const* condition, char const* function, char const* file, int line) {
  string text("BUG in zorv version ");
  text += programVersion;
  text += ": ASSERT ";
  text += condition;
  text += " failed in ";
  text += function;
  text += " at ";
  text += file;
  text += ":";
  text += to_string(line);
  cout << text << endl;
#if defined(__x86_64__)
  // A real access violation at address 0; written in assembly so that the compiler (and the
  // undefined-behaviour checker) see no null store.
  asm volatile("movl $0, 0" ::: "memory");
#else
  raise(SIGSEGV);
#endif
  std::abort();
}
