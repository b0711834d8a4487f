// The depot behind the per-thread block caches: runs of memory mapped for the life of the process,
// cut into blocks of one class at a time, and the blocks threads hand on. One lock; a thread comes
// here once per batch of blocks, not once per block.
#include <sys/mman.h>

#include <mutex>

#include "runtime/AllocPool.h"

namespace alloc_pool {
namespace {

// Each run is mapped whole and cut from the front; the system backs only the pages that are
// touched. The tail of a run too short for the next cut is left unused (under 32 KB of a run).
constexpr size_t runSize = size_t(1) << 20;

struct ClassDepot {
  FreeBlock* batches;  // whole batches, linked through their first blocks' nextBatch
  FreeBlock* loose;    // single blocks, linked through next
  unsigned looseCount;
};

constinit std::mutex depotLock;
constinit ClassDepot depots[classCount] = {};
constinit char* runNext = nullptr;
constinit char* runEnd = nullptr;

// Cuts up to `wanted` fresh blocks of the class (at least one unless the system is out of memory),
// linked in address order. Under the lock.
Chain cut(unsigned cls, unsigned wanted) {
  size_t size = blockSize(cls);
  size_t room = size_t(runEnd - runNext) / size;
  if (room == 0) {
    void* run = mmap(nullptr, runSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (run == MAP_FAILED)
      return {};
    runNext = static_cast<char*>(run);
    runEnd = runNext + runSize;
    room = runSize / size;
  }
  unsigned n = room < wanted ? unsigned(room) : wanted;
  auto* first = reinterpret_cast<FreeBlock*>(runNext);
  FreeBlock* b = first;
  for (unsigned i = 1; i < n; ++i) {
    auto* following = reinterpret_cast<FreeBlock*>(reinterpret_cast<char*>(b) + size);
    b->next = following;
    b = following;
  }
  b->next = nullptr;
  runNext += n * size;
  return {first, n};
}

}  // namespace

Chain depotTake(unsigned cls) {
  std::lock_guard<std::mutex> hold(depotLock);
  ClassDepot& d = depots[cls];
  if (FreeBlock* batch = d.batches) {
    d.batches = batch->nextBatch;
    return {batch, batchOf(cls)};
  }
  if (d.looseCount) {
    unsigned n = d.looseCount < batchOf(cls) ? d.looseCount : batchOf(cls);
    FreeBlock* first = d.loose;
    FreeBlock* last = first;
    for (unsigned i = 1; i < n; ++i)
      last = last->next;
    d.loose = last->next;
    d.looseCount -= n;
    last->next = nullptr;
    return {first, n};
  }
  return cut(cls, batchOf(cls));
}

FreeBlock* depotTakeOne(unsigned cls) {
  std::lock_guard<std::mutex> hold(depotLock);
  ClassDepot& d = depots[cls];
  if (FreeBlock* b = d.loose) {
    d.loose = b->next;
    --d.looseCount;
    return b;
  }
  return cut(cls, 1).head;
}

void depotGiveBatch(unsigned cls, FreeBlock* head) {
  std::lock_guard<std::mutex> hold(depotLock);
  ClassDepot& d = depots[cls];
  head->nextBatch = d.batches;
  d.batches = head;
}

void depotGiveLoose(unsigned cls, Chain blocks) {
  if (!blocks.count)
    return;
  // The walk to the last block happens before the lock is taken.
  FreeBlock* last = blocks.head;
  for (unsigned i = 1; i < blocks.count; ++i)
    last = last->next;
  std::lock_guard<std::mutex> hold(depotLock);
  ClassDepot& d = depots[cls];
  last->next = d.loose;
  d.loose = blocks.head;
  d.looseCount += blocks.count;
}

}  // namespace alloc_pool
