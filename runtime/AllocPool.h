// The size classes of the allocation layer's node blocks, the free-block links of its per-thread
// caches and the depot behind them (internal to the layer and its tests).
#pragma once

#include <cstddef>

// Sanitizer builds give every node an ordinary block, so that a use after free is caught and the
// size handed back to the free is checked.
#if defined(__SANITIZE_ADDRESS__)
#define ZORV_NODE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_NODE_POOL_OFF 1
#endif
#endif

namespace alloc_pool {

// Blocks come in classes of 16-byte steps up to nodePoolLimit bytes (16-byte aligned, as malloc's):
// the node classes. Above them, to cacheLimit, wider classes of 64-byte steps serve rt_alloc's
// larger blocks (a parsed body, a record) from the same caches.
inline constexpr size_t step = 16;
inline constexpr unsigned nodeClassCount = 16;
inline constexpr size_t wideStep = 64;
inline constexpr size_t cacheLimit = 1024;
inline constexpr unsigned classCount = nodeClassCount + unsigned((cacheLimit - 256) / wideStep);
// A thread keeps fewer than two batches of free blocks of a class; blocks freed past that go back
// to the heap. 128 node-class blocks: the records of a page of a few hundred objects, freed
// together, are all taken again by the next page (at most about 64 KB of the largest such class);
// 16 of a wide class (at most 32 KB of the largest).
inline constexpr unsigned batchSize = 128;
inline constexpr unsigned wideBatchSize = 16;

inline constexpr unsigned batchOf(unsigned cls) {
  return cls < nodeClassCount ? batchSize : wideBatchSize;
}
// The class of a node block of `bytes` (at most nodePoolLimit).
inline constexpr unsigned classOf(size_t bytes) {
  return bytes ? unsigned((bytes - 1) / step) : 0;
}
// The class of a block of `bytes` (1 to cacheLimit), node or wide.
inline constexpr unsigned cacheClassOf(size_t bytes) {
  return bytes <= nodeClassCount * step
             ? unsigned((bytes - 1) / step)
             : nodeClassCount + unsigned((bytes - nodeClassCount * step - 1) / wideStep);
}
inline constexpr size_t blockSize(unsigned cls) {
  return cls < nodeClassCount ? (cls + 1) * step
                              : nodeClassCount * step + (cls - nodeClassCount + 1) * wideStep;
}

// A free block of a class. Every class block has room for two words: `next` links a thread's or
// the depot's list; `nextBatch` is used only by the first block of a batch the depot keeps.
struct FreeBlock {
  FreeBlock* next;
  FreeBlock* nextBatch;
};

// Blocks of one class linked through `next`, and how many.
struct Chain {
  FreeBlock* head = nullptr;
  unsigned count = 0;
};

// The depot: the process-wide side of the per-thread caches (AllocDepot.cpp). Every class block
// is cut from runs of memory the depot maps for the life of the process, blocks of a class side
// by side without a heap header in between; a block freed on any thread serves later requests of
// its class on any thread, and none goes back to the system.
//
// Blocks for a thread whose cache of the class ran dry: a batch another thread handed on, else
// loose blocks, else blocks cut fresh (up to batchOf(cls) of them). Empty when the system has no
// memory left.
Chain depotTake(unsigned cls);
// One block, for a thread that has already ended (its cache is gone); null when out of memory.
FreeBlock* depotTakeOne(unsigned cls);
// A thread's overflow: exactly batchOf(cls) blocks, handed on whole.
void depotGiveBatch(unsigned cls, FreeBlock* head);
// Blocks in any number (an ending thread's cache, a free after a thread's end).
void depotGiveLoose(unsigned cls, Chain blocks);

}  // namespace alloc_pool
