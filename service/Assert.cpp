// Service assertions: formatted once into a static buffer that the crash logger can read without
// allocating.
#include "service/Assert.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ob {

namespace {
char assertionText[256];
bool assertionPending = false;
}  // namespace

void serviceAssertFailed(char const* condition, char const* source, int line) {
  int n = std::snprintf(assertionText, sizeof assertionText, "%s:%d: assertion \"%s\" failed", source, line,
                        condition);
  if (n < 0)
    n = 0;
  if (n >= int(sizeof assertionText))
    n = sizeof assertionText - 1;
  assertionPending = true;
  // Straight to the descriptor: the runtime's streams may be what is broken.
  (void)!::write(2, assertionText, size_t(n));
  (void)!::write(2, "\n", 1);
  std::abort();
}

char const* pendingAssertion() {
  return assertionPending ? assertionText : nullptr;
}

}  // namespace ob
