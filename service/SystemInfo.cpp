// availableMemory: the fields of /proc/meminfo summed as the loader's memory reports expect.
#include "service/SystemInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace ob {

uint32_t availableMemoryFrom(char const* meminfo, uint32_t& total) {
  unsigned memFree = 0, inactive = 0, reclaimable = 0, sequestered = 0, inactiveAnon = 0;
  total = 0;
  for (char const* line = meminfo; line && *line;) {
    unsigned v;
    // The text before %u must match from the line's start, so "Inactive:" does not pick up the
    // "Inactive(anon):" line. Fields that are absent count as 0.
    if (std::sscanf(line, "MemTotal: %u", &v) == 1)
      total = v;
    else if (std::sscanf(line, "MemFree: %u", &v) == 1)
      memFree = v;
    else if (std::sscanf(line, "Inactive: %u", &v) == 1)
      inactive = v;
    else if (std::sscanf(line, "SReclaimable: %u", &v) == 1)
      reclaimable = v;
    else if (std::sscanf(line, "Sequestered: %u", &v) == 1)
      sequestered = v;
    else if (std::sscanf(line, "Inactive(anon): %u", &v) == 1)
      inactiveAnon = v;
    char const* next = std::strchr(line, '\n');
    line = next ? next + 1 : nullptr;
  }
  // All in kB: 1000 free, 600 inactive, 200 reclaimable and 250 inactive anonymous give 1550.
  return memFree + inactive + reclaimable + sequestered - inactiveAnon;
}

uint32_t availableMemory(uint32_t& total) {
  char text[8192];
  int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    total = 0;
    return 0;
  }
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  // The read leaves one byte for this terminator. A failed or empty read becomes an empty text,
  // which gives 0 for both figures.
  text[n > 0 ? n : 0] = 0;
  return availableMemoryFrom(text, total);
}

}  // namespace ob
