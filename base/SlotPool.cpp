// The slot pool: chunks of 64 slots from the heap, aligned to 64 bytes, split into per-thread free
// lists. Chunks stay for the life of the process, listed so that leak checks see them reachable.
#include "base/SlotPool.h"

#include <cstdlib>
#include <mutex>

#include "runtime/Fatal.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORV_SLOT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_SLOT_POOL_OFF 1
#endif
#endif

namespace {

struct FreeSlot {
  FreeSlot* next;
};

#ifndef ZORV_SLOT_POOL_OFF
constexpr size_t slotsPerChunk = 64;

// Every chunk, linked through its first slot (which is never handed out).
struct ChunkHead {
  ChunkHead* next;
};
std::mutex chunkLock;
ChunkHead* chunks = nullptr;

thread_local FreeSlot* freeSlots = nullptr;

[[gnu::noinline]] void refill() {
  void* raw = std::aligned_alloc(slotSize, slotSize * slotsPerChunk);
  if (!raw)
    fatalStop(fatal_text::slotPool);
  char* chunk = static_cast<char*>(raw);
  {
    std::lock_guard<std::mutex> hold(chunkLock);
    auto* head = reinterpret_cast<ChunkHead*>(chunk);
    head->next = chunks;
    chunks = head;
  }
  // Handed out in address order: a list built in one go lies in consecutive lines.
  for (size_t i = slotsPerChunk - 1; i >= 1; --i) {
    auto* s = reinterpret_cast<FreeSlot*>(chunk + i * slotSize);
    s->next = freeSlots;
    freeSlots = s;
  }
}
#endif

}  // namespace

void* slotAlloc() {
#ifdef ZORV_SLOT_POOL_OFF
  void* p = std::aligned_alloc(slotSize, slotSize);
  if (!p)
    fatalStop(fatal_text::slotPool);
  return p;
#else
  if (!freeSlots)
    refill();
  FreeSlot* s = freeSlots;
  freeSlots = s->next;
  return s;
#endif
}

void slotFree(void* slot) {
  if (!slot)
    return;
#ifdef ZORV_SLOT_POOL_OFF
  std::free(slot);
#else
  auto* s = static_cast<FreeSlot*>(slot);
  s->next = freeSlots;
  freeSlots = s;
#endif
}
