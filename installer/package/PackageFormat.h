// Constants of the package file format: a file header {u32 magic, u32 length of the rest}, then
// parts {u16 type, u32 data length, data} back to back. All integers are little-endian.
#pragma once

#include <cstdint>

#include "runtime/ByteOrder.h"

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
