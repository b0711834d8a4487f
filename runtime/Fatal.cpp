// The fatal stop and the handler that fills every pure virtual slot. Defining __cxa_pure_virtual
// here replaces the C++ library's version (which prints and terminates) for the whole program.
#include "runtime/Fatal.h"

#include <cstdlib>

char const* volatile fatalMessage = nullptr;

void fatalStop(char const* text) {
  fatalMessage = text;
  std::abort();
}

extern "C" [[noreturn]] void __cxa_pure_virtual() {
  fatalStop(fatal_text::pureVirtual);
}
