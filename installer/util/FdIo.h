// Whole-buffer writes and single reads on a descriptor, retried when a signal interrupts them;
// the one copy the installer's file, package and remote code share.
#pragma once

#include <unistd.h>
#include <cerrno>
#include <cstddef>

// 0 when every byte was written; else the failed write's errno (EIO when it wrote nothing
// without saying why). The package code chooses its install error lines by it.
inline int writeAllTo(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno : EIO;
    data += n;
    length -= size_t(n);
  }
  return 0;
}

// True when every byte was written.
inline bool writeAll(int fd, const char* data, size_t length) {
  return writeAllTo(fd, data, length) == 0;
}

// One read(2): the bytes read, 0 at the end, -1 on a failure other than an interruption.
inline ssize_t readRetrying(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR)
      return n;
  }
}
