// The size classes of the allocation layer's node blocks, the free-block link of its per-thread
// caches and the runs behind them (internal to the layer and its tests).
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
// A thread keeps fewer than two batches of free blocks of a class; a batch freed past that goes
// back to the runs. 128 node-class blocks: the records of a page of a few hundred objects, freed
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

struct FreeBlock {
  FreeBlock* next;
};

// Blocks of one class linked through `next` (the last one's is null), and how many.
struct Chain {
  FreeBlock* head = nullptr;
  unsigned count = 0;
};

// The runs (AllocRuns.cpp): every class block is cut from runs of memory mapped for the life of
// the process, blocks of a class side by side without a heap header in between. A block freed on
// any thread serves later requests of its class on any thread; the lowest free addresses go out
// first. None goes back to the system: a class holds the memory of its peak use.
//
// Up to `wanted` blocks, in ascending address order; fewer (or none) only when the system has no
// memory left.
Chain runsTake(unsigned cls, unsigned wanted);
// Blocks of the class, any number, taken from runsTake earlier. A block given twice, or given as
// a block of another class, is the fatal stop.
void runsGive(unsigned cls, FreeBlock* head);

}  // namespace alloc_pool
