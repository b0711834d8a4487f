// The self-installing disk's own files (see HardDiskMedium.h).
#include "installer/disk/HardDiskMedium.h"

#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <cerrno>

namespace installer {

namespace {

// Carries the medium's markers, script and boot record through memory while the disk under them is
// rewritten. noteMediumMarkers has to run before readMediumFiles, because the two flags decide
// whether the boot record is read at all, and both need the medium mounted on "/floppy". The two
// write functions later work from the struct alone: one writes to the raw disk, the other to the
// file system mounted on "/flash".
bool exists(const char* path) {
  int fd = sys::os().open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  (void)sys::os().close(fd);
  return true;
}

// Whole transfers, repeating short and interrupted calls.
bool readFully(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t got = sys::os().read(fd, data, size);
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means end of file, so a short source fails: of 512 wanted bytes a 300-byte file gives
    // 300, leaves 212 and then answers 0.
    if (got <= 0)
      return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool writeFully(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t put = sys::os().write(fd, data, size);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

void noteMediumMarkers(HardDiskMedium& medium) {
  medium.choose = exists(choosePath);
  medium.virtualMachine = exists(virtualMachinePath);
}

bool readMediumFiles(HardDiskMedium& medium) {
  if (!readWholeFile(medium.script, autorunScriptPath)) {
    consoleWrite("\nFATAL ERROR: could not read configuration\n");
    return false;
  }
  // Cleared first, so a reused struct does not keep claiming a boot record when this read skips it
  // or fails.
  medium.hasBootRecord = false;
  if (!medium.usesOwnBootRecord())
    return true;
  int fd = sys::os().open(bootRecordPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    consoleWrite("\nFATAL ERROR: Couldn't open mbr file\n");
    return false;
  }
  bool read = readFully(fd, medium.bootRecord, sectorBytes);
  (void)sys::os().close(fd);
  if (!read) {
    consoleWrite("\nFATAL ERROR: Couldn't read mbr file\n");
    return false;
  }
  medium.hasBootRecord = true;
  return true;
}

// Call it only after readMediumFiles has set hasBootRecord; otherwise the array's initial zeros
// would go to the disk. The fresh descriptor starts at offset 0, so exactly the first sector is
// replaced.
bool writeMediumBootRecord(const char* disk, const HardDiskMedium& medium) {
  int fd = sys::os().open(disk, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    consoleWrite("\nFATAL ERROR: Couldn't open disk\n");
    return false;
  }
  bool written = writeFully(fd, medium.bootRecord, sectorBytes);
  (void)sys::os().close(fd);
  if (!written) {
    consoleWrite("\nFATAL ERROR: Couldn't write to disk\n");
    return false;
  }
  return true;
}

bool writeMediumScript(const HardDiskMedium& medium) {
  sys::ISystem& os = sys::os();
  (void)os.mkdir("/flash/rw", 0666);  // made by the disk preparation already
  int fd = os.open("/flash/rw/autorun.scr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    consoleWrite("\nFATAL ERROR: couldn't make script\n");
    return false;
  }
  // An empty script has no data to pass on; the file made by the open above then simply stays
  // empty.
  bool written = medium.script.size == 0 || writeFully(fd, medium.script.data, size_t(medium.script.size));
  (void)os.close(fd);
  if (!written) {
    consoleWrite("\nFATAL ERROR: Writing configuration failed\n");
    return false;
  }
  if (medium.virtualMachine) {
    // Failing to create this marker is not reported and does not change the answer.
    int marker = os.open("/flash/rw/ENABLE_X86_64", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (marker >= 0)
      (void)os.close(marker);
  }
  return true;
}

}  // namespace installer
