// The boot record's bytes (see BootRecord.h). Table fields are little-endian on disk.
#include "installer/disk/BootRecord.h"

#include <cstring>

namespace installer {

namespace {

void putLittle32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}

// CHS fields are placeholders past the reach of CHS addressing, except the boot partition's
// start, which the boot code reads: head 0, sector 2, cylinder 0 (the sector after this one).
void putEntry(uint8_t* entry, uint8_t status, const uint8_t (&firstChs)[3], uint32_t firstSector,
              uint32_t sectors) {
  static const uint8_t lastChs[3] = {0xF1, 0xFE, 0xFE};
  entry[0] = status;
  std::memcpy(entry + 1, firstChs, 3);
  entry[4] = 0x83;  // Linux file system
  std::memcpy(entry + 5, lastChs, 3);
  putLittle32(entry + 8, firstSector);
  putLittle32(entry + 12, sectors);
}

}  // namespace

void buildBootRecord(uint8_t (&sector)[sectorBytes], uint64_t sizeBytes) {
  if (sizeBytes > maxDiskBytes)
    sizeBytes = maxDiskBytes;
  if (sector[510] != 0x55 || sector[511] != 0xAA) {
    std::memset(sector, 0, sectorBytes);
    std::memcpy(sector, installerBootCode, builtinBootCodeSize());
    sector[510] = 0x55;
    sector[511] = 0xAA;
  }
  std::memset(sector + partitionTableOffset, 0, 64);
  uint32_t sectors = static_cast<uint32_t>(sizeBytes / sectorBytes);
  static const uint8_t bootStart[3] = {0x00, 0x02, 0x00};
  static const uint8_t dataStart[3] = {0xF1, 0xFE, 0xFE};
  uint8_t* table = sector + partitionTableOffset;
  if (isLargeDisk(sizeBytes)) {
    putEntry(table, 0x80, bootStart, 1, bootPartitionSectors);
    putEntry(table + 16, 0x00, dataStart, bootPartitionSectors + 1, sectors - (bootPartitionSectors + 1));
  } else {
    putEntry(table, 0x80, bootStart, 1, sectors > 0 ? sectors - 1 : 0);
  }
}

}  // namespace installer
