// mbrwrite: gives an image file the first sector the installer's disk preparation writes: the
// image's own boot code when its sector ends in 0x55 0xAA, else the built-in one, and the
// partition table for the image's size. It refuses anything but a regular file.
#include "installer/disk/BootRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr,
            "usage: mbrwrite FILE\n"
            "  Writes the installer's boot record and partition table for FILE's size into its\n"
            "  first sector. FILE must be a regular file of at least two sectors.\n");
    return 2;
  }
  const char* path = argv[1];
  int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    fprintf(stderr, "mbrwrite: %s: %s\n", path, strerror(errno));
    return 1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    fprintf(stderr, "mbrwrite: %s: not a regular file; devices are never written\n", path);
    close(fd);
    return 1;
  }
  uint8_t sector[installer::sectorBytes];
  if (status.st_size < off_t(2 * sizeof sector) ||
      pread(fd, sector, sizeof sector, 0) != ssize_t(sizeof sector)) {
    fprintf(stderr, "mbrwrite: %s: shorter than two sectors or unreadable\n", path);
    close(fd);
    return 1;
  }
  installer::buildBootRecord(sector, uint64_t(status.st_size));
  if (pwrite(fd, sector, sizeof sector, 0) != ssize_t(sizeof sector) || close(fd) != 0) {
    fprintf(stderr, "mbrwrite: %s: %s\n", path, strerror(errno));
    return 1;
  }
  return 0;
}
