// The disk's first sector as the installer writes it: boot code (the built-in one when the disk
// has none), a partition table of one boot partition and, on a large disk, one data partition.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" const uint8_t installerBootCode[];
extern "C" const uint8_t installerBootCodeEnd[];

namespace installer {

constexpr size_t sectorBytes = 512;
constexpr size_t partitionTableOffset = 446;
// Sizes are capped here: 32-bit sector numbers in the table address no more.
constexpr uint64_t maxDiskBytes = 0x1FFFFFFFE00;
// Above this a disk gets a boot partition of bootPartitionSectors and a data partition.
constexpr uint64_t largeDiskAbove = 0x7FFFFFF;
constexpr uint32_t bootPartitionSectors = 65536;

[[nodiscard]] inline size_t builtinBootCodeSize() {
  return static_cast<size_t>(installerBootCodeEnd - installerBootCode);
}

[[nodiscard]] inline bool isLargeDisk(uint64_t sizeBytes) {
  return sizeBytes > largeDiskAbove;
}

// Turns the disk's present first sector into the new one for a disk of sizeBytes (capped at
// maxDiskBytes). A sector that ends in the signature 0x55 0xAA keeps bytes 0-445; any other is
// zeroed and gets the built-in boot code and the signature.
void buildBootRecord(uint8_t (&sector)[sectorBytes], uint64_t sizeBytes);

}  // namespace installer
