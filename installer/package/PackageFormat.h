// Constants of the package file format: a file header {u32 magic, u32 length of the rest}, then
// parts {u16 type, u32 data length, data} back to back. All integers are little-endian.
#pragma once

#include <cstdint>

constexpr uint32_t kPackageMagic = 0xBAD0F11E;
// The new form reads alike; the package database keeps no record for it.
constexpr uint32_t kPackageMagicNewForm = 0xA1100FFB;

constexpr unsigned kFileHeaderSize = 8;
constexpr unsigned kPartHeaderSize = 6;
constexpr unsigned kPackageHeaderSize = 32;
constexpr unsigned kEntrySize = 32;
constexpr unsigned kNameSize = 16;

enum PartType : int {
  PART_PACKAGE_HEADER = 1,
  PART_DESCRIPTION = 2,
  PART_DEPENDS = 3,
  PART_FILES = 4,
  PART_SIGNATURE = 9,
  PART_ARCHITECTURE = 16,
  PART_CONFLICTS = 17,
  PART_BUNDLE_HEADER = 18,
  PART_PROVIDES = 19,
  PART_BUNDLE_MEMBERS = 20,
  PART_OPAQUE = 21,
  PART_NOTE = 23,
  PART_TEXT_A = 24,
};

inline uint16_t loadLe16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t loadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void storeLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void storeLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t(v >> (8 * i));
}
