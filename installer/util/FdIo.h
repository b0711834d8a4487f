// Writing a whole buffer to a descriptor for the package code, keeping the system error of a
// failed write (the install error lines are chosen by it).
#pragma once

#include <unistd.h>
#include <cerrno>
#include <cstddef>

// 0 when every byte was written; else the failed write's errno (EIO when it wrote nothing
// without saying why).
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
