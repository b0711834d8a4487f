// Movable memory blocks: numbered handles over byte strings, locked to get their address. A
// stale or unknown handle fails instead of being followed; a block the clipboard holds cannot be
// freed by its former owner (it would pull the clipboard's data away under it).
#include <map>
#include <mutex>

#include "platform/WinBase.h"
#include "platform/clipboard/Clipboard.h"

namespace platform {
namespace {

struct Block {
  std::string bytes;
  int locks = 0;
  bool held = false;
};

struct Blocks {
  std::mutex mutex;
  std::map<std::uintptr_t, Block> all;
  std::uintptr_t next = 0x7E0000;
};

Blocks& blocks() {
  static auto* b = new Blocks;
  return *b;
}

Block* find(Blocks& b, HGLOBAL memory) {
  auto it = b.all.find(reinterpret_cast<std::uintptr_t>(memory));
  if (it == b.all.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

std::string* globalBytes(HGLOBAL memory) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = find(b, memory);
  // Blocks live in a map: the address stays while the block does.
  return block ? &block->bytes : nullptr;
}

void globalHeldByClipboard(HGLOBAL memory, bool held) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  if (Block* block = find(b, memory))
    block->held = held;
}

}  // namespace platform

using namespace platform;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > (SIZE_T(1) << 31)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  b.next += 8;
  Block& block = b.all[b.next];
  block.bytes.assign(bytes, '\0');  // zeroed always: GMEM_ZEROINIT or not, nothing stale leaks
  return reinterpret_cast<HGLOBAL>(b.next);
}

LPVOID GlobalLock(HGLOBAL memory) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = find(b, memory);
  if (!block)
    return nullptr;
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = find(b, memory);
  if (!block)
    return FALSE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --block->locks;
  if (block->locks == 0)
    SetLastError(0);
  return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = find(b, memory);
  return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = find(b, memory);
  if (!block)
    return memory;
  if (block->held) {
    SetLastError(ERROR_ACCESS_DENIED);
    return memory;
  }
  b.all.erase(reinterpret_cast<std::uintptr_t>(memory));
  return nullptr;
}
