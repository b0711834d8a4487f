// Disk preparation (see PrepareDisk.h).
#include "installer/disk/PrepareDisk.h"

#include "installer/disk/BootRecord.h"
#include "installer/disk/ConfigKeeping.h"
#include "installer/disk/DiskTable.h"
#include "installer/disk/FindHarddrive.h"
#include "installer/disk/Format.h"
#include "installer/disk/Partitioning.h"
#include "installer/disk/Progress.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace installer {

// Turns the context's disk into a mounted new system in a fixed order: old configuration into
// memory, partition table, formatting, mounting, directories, configuration back. The context's
// disk must be set beforehand. Once partitioning starts, the kept configuration is relied on from
// memory alone, so failing to hold it stops the run before that point. The directory list names
// parents before children, because mkdir creates one level at a time.
const char* const systemDirectories[] = {"/flash/rw",  "/flash/oblu",    "/flash/oblu/etc",
                                         "/flash/var", "/flash/var/pdb", nullptr};

namespace {

// Formats partition 2, then partition 1. A small disk has no partition 2 and its failure goes
// unsaid; on a large disk it is fatal, since the system would otherwise land on the boot
// partition.
bool formatPartitions(const char* disk, bool large) {
  char partition[128];
  std::snprintf(partition, sizeof partition, "%s2", disk);
  bool data = formatWithProgress(partition, "Formatting data partition");
  if (large && !data) {
    consoleWrite("ERROR: could not format partitions\n");
    return false;
  }
  std::snprintf(partition, sizeof partition, "%s1", disk);
  // Without a data partition, partition 1 holds the whole system, so the label speaks of the disk
  // instead of a boot partition.
  if (!formatWithProgress(partition, data ? "Formatting boot partition" : "Formatting disk")) {
    consoleWrite("ERROR: could not format partitions\n");
    return false;
  }
  return true;
}

// A directory that cannot be made is reported and the walk goes on. The message drops the mount
// point, so "/flash/var/pdb" is shown as "/var/pdb".
void createSystemDirectories() {
  for (const char* const* path = systemDirectories; *path; ++path)
    if (sys::os().mkdir(*path, 0755) != 0)
      consolePrint("%s: %s\n", *path + std::strlen("/flash"), std::strerror(errno));
}

}  // namespace

bool prepareDisk(InstallContext& context, bool keep) {
  sys::ISystem& os = sys::os();
  const char* disk = context.disk->device;

  ConfigBuffer kept;  // freed on every way out
  if (keep) {
    // A disk with no mountable old system costs only a warning: the buffer stays empty and the
    // preparation goes on.
    if (!mountFlashFs(context, false)) {
      consoleWrite("WARNING: couldn't keep config - couldn't mount file system\n");
    } else {
      // The answer is held until both unmounts have run, because the kernel refuses to reread the
      // partition table while a partition of the disk is mounted.
      const bool keeping = keepOldConfiguration(context, kept);
      (void)os.umount("/flash/boot");
      (void)os.umount("/flash");
      if (!keeping)
        return false;
    }
  }

  printProgress("Creating partition...");
  uint64_t size = 0;
  bool partitioned = createPartitions(disk, size);
  stopProgressDots();
  if (!partitioned) {
    consoleWrite("ERROR: could not create partitions\n");
    return false;
  }

  if (!formatPartitions(disk, isLargeDisk(size)))
    return false;

  if (!mountFlashFs(context, true)) {
    consoleWrite("ERROR: could not mount filesystem\n");
    return false;
  }
  createSystemDirectories();

  // Empty when nothing was to be kept or the old system did not mount. A failed write-back is only
  // printed, and the new system still counts as prepared.
  if (!kept.empty()) {
    printProgress("Writing back old configuration...");
    bool written = writeBackConfig(kept);
    kept.clear();
    stopProgressDots();
    if (!written)
      consoleWrite("ERROR: couldn't write old configuration - proboably not enough space on the disk\n");
  }
  return true;
}

}  // namespace installer
