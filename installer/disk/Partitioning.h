// Writing the new boot record and partition table onto the target disk.
#pragma once

#include <cstdint>

namespace installer {

// How often and how far apart the kernel is asked to read the new table before giving up: it
// refuses while something on the disk is still in use, which may pass in a moment.
constexpr int rereadTries = 5;
constexpr unsigned rereadPauseSeconds = 1;

// Reads the disk's first sector, writes the boot record of buildBootRecord for the disk's size
// and makes the kernel renew the partition devices. Prints what failed ("could not open MBR",
// "could not read MBR", "could not write MBR", "BLKRRPART") and answers false; on success gives
// the disk's size in bytes (capped as the table is) in sizeBytes.
[[nodiscard]] bool createPartitions(const char* disk, uint64_t& sizeBytes);

}  // namespace installer
