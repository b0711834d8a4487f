// Keeping the program out of core dumps (see CoreDumps.h).
#include "client/startup/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool keepOutOfCoreDumps() {
  // The limit alone does not stop a core_pattern pipe to a collector; the mark does.
  rlimit none{0, 0};
  (void)setrlimit(RLIMIT_CORE, &none);
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
