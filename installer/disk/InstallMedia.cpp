// Local installation media (see InstallMedia.h).
#include "installer/disk/InstallMedia.h"

#include "installer/disk/DiskTable.h"
#include "installer/disk/Progress.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"
#include "runtime/Alloc.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <cerrno>

namespace installer {

// Finds the local installation medium, leaves it mounted on "/floppy" and reads whole files from
// it into memory. The "/floppy" paths lead to the medium only after one of the two searches has
// succeeded. The hard-disk search is limited by the seconds that the progress dots count, the CD
// search by its number of passes.
const char* const cdDevices[] = {"/dev/hda", "/dev/hdb", "/dev/hdc", "/dev/hdd", "/dev/sr0",
                                 "/dev/sr1", "/dev/sr2", "/dev/sr3", nullptr};

const char* const autorunScriptPath = "/floppy/autorun.scr";
const char* const choosePath = "/floppy/CHOOSE";
const char* const virtualMachinePath = "/floppy/VM";
const char* const bootRecordPath = "/floppy/mbr";

namespace {

constexpr int mediumSearchSeconds = 19;  // as the disk search: walks while at most this many passed
constexpr int cdromPasses = 20;

}  // namespace

// Resets both members after freeing, so the destructor running after an explicit release does not
// free the same block twice.
void PackageImage::release() {
  rt_free(data);
  data = nullptr;
  size = 0;
}

bool readWholeFile(PackageImage& image, const char* path) {
  sys::ISystem& os = sys::os();
  // Released before anything can fail, so a false answer leaves the image empty instead of holding
  // an earlier file.
  image.release();
  int fd = os.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  struct stat status;
  // PackageImage keeps its size in an int, which 0x7FFFFFFF bytes still fit; a negative size would
  // become a huge count in the cast below.
  if (os.fstat(fd, &status) != 0 || status.st_size < 0 || status.st_size > 0x7FFFFFFF) {
    (void)os.close(fd);
    return false;
  }
  size_t size = static_cast<size_t>(status.st_size);
  // Success with null data: callers have to go by the size, not by the pointer.
  if (size == 0) {
    (void)os.close(fd);
    return true;
  }
  auto* data = static_cast<uint8_t*>(rt_alloc(size));
  if (!data) {
    (void)os.close(fd);
    return false;
  }
  size_t have = 0;
  while (have < size) {
    ssize_t got = os.read(fd, data + have, size - have);
    if (got < 0 && errno == EINTR)
      continue;
    // The file ended before the size fstat gave, or the read failed. The image does not own the
    // buffer yet, so it is freed here.
    if (got <= 0) {
      rt_free(data);
      (void)os.close(fd);
      return false;
    }
    have += static_cast<size_t>(got);
  }
  (void)os.close(fd);
  image.data = data;
  image.size = static_cast<int>(size);
  return true;
}

bool findHardDiskMedium(InstallContext& context) {
  sys::ISystem& os = sys::os();
  printProgress("Looking for harddrives...");
  int started = progressSeconds;
  const DiskEntry* found = nullptr;
  // Starting at 5, walks begin while the counter reads up to 24 and stop at 25. Only the dots'
  // alarm moves the counter, so printProgress must come before this loop.
  while (!found && progressSeconds - started <= mediumSearchSeconds) {
    for (const DiskEntry* entry = diskTable; entry->device && !found; ++entry) {
      // Read-only: the medium is only read, and a run that is cancelled or fails before the
      // disk is rewritten leaves its FAT file system clean instead of marked dirty.
      if (os.mount(entry->device, "/floppy", "vfat", MS_RDONLY, nullptr) != 0)
        continue;
      struct stat status;
      // A disk that mounts as vfat need not be the medium; the script decides. A rejected disk is
      // unmounted again so that "/floppy" is free for the next one.
      if (os.stat(autorunScriptPath, &status) == 0)
        found = entry;
      else
        (void)os.umount("/floppy");
    }
    if (!found)
      (void)os.sleep(1);
  }
  stopProgressDots();
  if (!found) {
    consoleWrite("\nFATAL ERROR: No hard disk found\n");
    return false;
  }
  context.disk = found;
  return true;
}

bool mountCdrom() {
  sys::ISystem& os = sys::os();
  for (int pass = 0; pass < cdromPasses; ++pass) {
    for (const char* const* device = cdDevices; *device; ++device)
      if (os.mount(*device, "/floppy", "iso9660", MS_RDONLY, nullptr) == 0)
        return true;
    (void)os.sleep(1);
  }
  consoleWrite("\nFATAL ERROR: no CD-ROM found\n");
  return false;
}

}  // namespace installer
