// Partition formatting (see Format.h).
#include "installer/disk/Format.h"

#include "installer/disk/DiskIoctl.h"
#include "installer/ext2/Ext2Formatter.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace installer {

bool formatWithProgress(const char* partition, const char* label) {
  sys::ISystem& os = sys::os();
  int fd = os.open(partition, O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return false;
  uint64_t size = 0;
  if (os.ioctl(fd, blockGetSize64, &size) != 0)
    size = 0;
  Ext2Formatter formatter(fd, size, "system", 0, true);  // closes fd when it goes
  int shown = -1;
  for (;;) {
    int progress = formatter.step();
    if (progress < 0) {
      int error = errno;
      consoleWrite("\n");
      consolePrint("failed formatting: %s\n", std::strerror(error));
      return false;
    }
    if (progress == 101) {
      consolePrint("\r%s 100%%\n", label);
      return true;
    }
    // One line per change: a large partition takes hundreds of thousands of steps.
    if (progress != shown)
      consolePrint("\r%s %d%%", label, progress);
    shown = progress;
  }
}

}  // namespace installer
