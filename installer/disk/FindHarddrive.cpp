// Disk search and "/flash" mounting (see FindHarddrive.h).
#include "installer/disk/FindHarddrive.h"

#include "installer/disk/DiskIoctl.h"
#include "installer/disk/DiskTable.h"
#include "installer/disk/Progress.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <cstdio>

namespace installer {

namespace {

constexpr int searchSeconds = 19;  // the walk repeats while at most this many have passed

}  // namespace

bool findHarddrive(InstallContext& context) {
  sys::ISystem& os = sys::os();
  consoleWrite("\n");
  printProgress("Looking for harddrives...");
  int started = progressSeconds;
  const DiskEntry* found = nullptr;
  // No pause between walks: the dots' alarm advances the clock while the walk spins.
  while (!found && progressSeconds - started <= searchSeconds) {
    for (const DiskEntry* entry = diskTable; entry->device && !found; ++entry) {
      int fd = os.open(entry->device, O_RDONLY | O_CLOEXEC);
      if (fd < 0)
        continue;
      // The drive-status request succeeds on every CD-ROM drive, with or without a disc.
      if (os.ioctl(fd, cdromDriveStatus, nullptr) < 0)
        found = entry;
      (void)os.close(fd);
    }
  }
  stopProgressDots();
  if (!found) {
    consoleWrite("\nFATAL ERROR: no harddrives found\n");
    return false;
  }
  context.disk = found;
  consolePrint("\nFound harddrive as %s\n", found->description);
  return true;
}

bool mountFlash(const char* disk, const char* type, bool boot) {
  sys::ISystem& os = sys::os();
  char partition[128];
  std::snprintf(partition, sizeof partition, "%s2", disk);
  if (os.mount(partition, "/flash", type, 0, nullptr) == 0) {
    if (boot) {
      char bootDirectory[128];
      std::snprintf(bootDirectory, sizeof bootDirectory, "%s/boot", "/flash");
      (void)os.mkdir(bootDirectory, 0755);  // exists on every system but a fresh one
      std::snprintf(partition, sizeof partition, "%s1", disk);
      if (os.mount(partition, bootDirectory, "ext2", 0, nullptr) != 0) {
        (void)os.umount("/flash");
        return false;
      }
    }
    return true;
  }
  std::snprintf(partition, sizeof partition, "%s1", disk);
  return os.mount(partition, "/flash", type, 0, nullptr) == 0;
}

bool mountFlashFs(InstallContext& context, bool boot) {
  return mountFlash(context.disk->device, "ext3", boot) || mountFlash(context.disk->device, "ext2", boot);
}

}  // namespace installer
