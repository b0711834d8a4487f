// The 88-byte file-status record kept with every file of the old configuration: the i386 layout
// of the router system's C library, little-endian, the same on every machine the installer runs on.
#pragma once

#include <sys/stat.h>
#include <cstddef>
#include <cstdint>

namespace installer {

constexpr size_t configRecordSize = 88;

struct ConfigRecord {
  uint64_t device = 0;     // offset 0
  uint32_t inode = 0;      // 12
  uint32_t mode = 0;       // 16
  uint32_t links = 0;      // 20
  uint32_t owner = 0;      // 24
  uint32_t group = 0;      // 28
  uint64_t rdev = 0;       // 32
  uint32_t size = 0;       // 44
  uint32_t blockSize = 0;  // 48
  uint32_t blocks = 0;     // 52
  int32_t accessTime = 0;  // 56, nanoseconds at 60
  int32_t modifyTime = 0;  // 64, nanoseconds at 68
  int32_t changeTime = 0;  // 72, nanoseconds at 76

  // False when the file does not fit the record (4 GiB or more).
  [[nodiscard]] bool assign(const struct stat& status);
  void encode(uint8_t (&out)[configRecordSize]) const;
  [[nodiscard]] static ConfigRecord decode(const uint8_t (&in)[configRecordSize]);
};

}  // namespace installer
