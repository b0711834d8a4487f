// Diagnostic lines of the message library.
#include "message/Warn.h"

#include <cstdio>

namespace ob {
void warn(char const* line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
}
}  // namespace ob
