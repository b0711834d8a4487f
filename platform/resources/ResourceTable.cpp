// The program's embedded resource tables and FindResourceW, LoadResource, LockResource and
// SizeofResource over them. Handles are the addresses of the tables' entries.
#include "platform/resources/ResourceTable.h"

#include <algorithm>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinResource.h"

namespace platform {
namespace {

// Filled during static initialisation only, so reading needs no lock afterwards.
std::vector<const ResourceTable*>& programTables() {
  // Created on first use, so registrations from other sources work in whatever order static
  // initialisers run.
  static auto* t = new std::vector<const ResourceTable*>;
  return *t;
}

// Binary search, which depends on the table being sorted by type and then id; an unsorted table
// would hide entries.
const ResourceEntry* findIn(const ResourceTable& table, unsigned type, unsigned id) {
  const ResourceEntry* end = table.entries + table.count;
  const ResourceEntry* e =
      std::lower_bound(table.entries, end, std::pair(type, id), [](const ResourceEntry& a, auto key) {
        // The id decides only between equal types: (2, 900) comes before (3, 1).
        return a.type != key.first ? a.type < key.first : a.id < key.second;
      });
  // The search yields the first entry not below the key, which may be the end or a different
  // entry, so both fields are compared again.
  return e != end && e->type == type && e->id == id ? e : nullptr;
}

// Compares addresses only and does not read through `p`, so an arbitrary handle value can be
// tested.
bool inTable(const ResourceTable& table, const void* p) {
  auto* e = static_cast<const ResourceEntry*>(p);
  for (int i = 0; i < table.count; ++i) {
    if (table.entries + i == e)
      return true;
  }
  return false;
}

}  // namespace

// Keeps the pointer, not a copy, so the table must live as long as the program.
ResourceRegistration::ResourceRegistration(const ResourceTable* table) {
  programTables().push_back(table);
}

const ResourceEntry* findProgramResource(unsigned type, unsigned id) {
  // Tables are tried in order of registration; if two hold the same type and id, the first one
  // wins.
  for (const ResourceTable* t : programTables()) {
    if (const ResourceEntry* e = findIn(*t, type, id))
      return e;
  }
  return nullptr;
}

const ResourceEntry* findSystemResource(unsigned type, unsigned id) {
  return findIn(systemResources, type, id);
}

bool isResourceEntry(const void* entry) {
  if (!entry)
    return false;
  if (inTable(systemResources, entry))
    return true;
  for (const ResourceTable* t : programTables()) {
    if (inTable(*t, entry))
      return true;
  }
  return false;
}

}  // namespace platform

using namespace platform;

// The module is ignored and the system table is not searched. The handle returned is the entry's
// own address, which the calls below check with isResourceEntry before using it.
HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  if (!type || !IS_INTRESOURCE(type)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const ResourceEntry* e =
      findProgramResource(unsigned(std::uintptr_t(type)), unsigned(std::uintptr_t(name)));
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!isResourceEntry(resource)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Nothing is loaded: the data is already in memory, so the same address serves as the second
  // handle.
  return resource;
}

// Returns the embedded bytes themselves, so there is nothing to unlock or free. Unlike its
// neighbours it leaves the last error alone on failure.
LPVOID LockResource(HGLOBAL data) {
  if (!isResourceEntry(data))
    return nullptr;
  return const_cast<unsigned char*>(static_cast<const ResourceEntry*>(data)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!isResourceEntry(resource)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return reinterpret_cast<const ResourceEntry*>(resource)->size;
}
