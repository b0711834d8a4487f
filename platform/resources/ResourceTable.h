// Embedded resource tables (internal): the generated sources of zorv_resources register theirs
// here; FindResourceW searches them. The system table (system bitmaps and cursors) stands apart.
#pragma once

#include <cstdint>

namespace platform {

struct ResourceEntry {
  std::uint16_t type;  // RT_x number
  std::uint16_t id;
  const unsigned char* data;  // static storage, 8-byte aligned
  std::uint32_t size;
};

struct ResourceTable {
  const ResourceEntry* entries;  // ascending by (type, id)
  int count;
};

// Made by the generated sources at start-up, before main; tables are never removed.
struct ResourceRegistration {
  explicit ResourceRegistration(const ResourceTable* table);
};

extern const ResourceTable systemResources;

// The entry of (type, id) among the program's tables, or null.
const ResourceEntry* findProgramResource(unsigned type, unsigned id);
const ResourceEntry* findSystemResource(unsigned type, unsigned id);
// Whether `entry` is one of the tables' entries (handles given back by callers are checked).
bool isResourceEntry(const void* entry);

}  // namespace platform
