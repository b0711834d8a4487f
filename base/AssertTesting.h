// For death tests of broken invariants: assertFailed writes its "BUG in zorv version" line to
// cout, and a death test matches what reaches stderr. Call it inside the dying statement.
#pragma once

#include <unistd.h>

#include "runtime/Ostream.h"

inline void reportAssertionsOnStderr() {
  cout.flush();
  ::dup2(2, 1);
}
