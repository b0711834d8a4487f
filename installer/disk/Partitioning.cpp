// Partitioning of the target disk (see Partitioning.h).
#include "installer/disk/Partitioning.h"

#include "installer/disk/BootRecord.h"
#include "installer/disk/DiskIoctl.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace installer {

namespace {

// Whole transfers of one sector, repeating interrupted calls; anything short is a failure.
bool readSector(int fd, uint8_t* sector) {
  ssize_t got;
  do {
    got = sys::os().read(fd, sector, sectorBytes);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sectorBytes);
}

bool writeSector(int fd, const uint8_t* sector) {
  ssize_t put;
  do {
    put = sys::os().write(fd, sector, sectorBytes);
  } while (put < 0 && errno == EINTR);
  return put == static_cast<ssize_t>(sectorBytes);
}

// Formatting must not start on partition devices that still show the old table's extents.
bool rereadPartitionTable(int fd) {
  sys::ISystem& os = sys::os();
  for (int attempt = 1;; ++attempt) {
    if (os.ioctl(fd, blockRereadPartitions, nullptr) == 0)
      return true;
    if (attempt == rereadTries) {
      consolePrint("BLKRRPART: %s\n", std::strerror(errno));
      return false;
    }
    (void)os.sleep(rereadPauseSeconds);
  }
}

}  // namespace

bool createPartitions(const char* disk, uint64_t& sizeBytes) {
  sys::ISystem& os = sys::os();
  int fd = os.open(disk, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    consolePrint("could not open MBR: %s\n", std::strerror(errno));
    return false;
  }
  uint64_t size = 0;
  if (os.ioctl(fd, blockGetSize64, &size) != 0)
    size = 0;
  if (size > maxDiskBytes)
    size = maxDiskBytes;
  uint8_t sector[sectorBytes];
  bool ok = readSector(fd, sector);
  if (!ok)
    consoleWrite("could not read MBR\n");
  // Without its size the disk would get a table of nonsense extents.
  if (ok && size < 2 * sectorBytes) {
    consoleWrite("could not read the disk size\n");
    ok = false;
  }
  if (ok) {
    buildBootRecord(sector, size);
    ok = os.lseek(fd, 0, SEEK_SET) == 0 && writeSector(fd, sector);
    if (!ok)
      consoleWrite("could not write MBR\n");
  }
  if (ok)
    ok = rereadPartitionTable(fd);
  (void)os.close(fd);
  sizeBytes = size;
  return ok;
}

}  // namespace installer
