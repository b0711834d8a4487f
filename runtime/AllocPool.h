// The size classes of the allocation layer's node blocks, the free-block link of its per-thread
// caches and the runs behind them (internal to the layer and its tests).
#pragma once

#include <cstddef>
#include <cstdint>

// Sanitizer builds keep the pool (so that every test runs the allocator users get) and tell the
// address sanitizer which bytes of its blocks may be touched: a block lent out is open for exactly
// the bytes asked for, a free block (in a cache or the runs) only for its link and key, a block
// never lent not at all. A use after free, or a read past the requested size, is reported as with
// the heap's own blocks; the leak checker reads the runs for pointers to heap blocks but does not
// see a leaked block of the pool itself (the tests' AllocProbe counts those).
#if defined(__SANITIZE_ADDRESS__)
#define ZORV_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_POOL_POISON 1
#endif
#endif

// Its poisoning calls are empty in other builds.
#include <sanitizer/asan_interface.h>
#ifdef ZORV_POOL_POISON
#define ZORV_POOL_UNCHECKED __attribute__((no_sanitize("address")))
#else
#define ZORV_POOL_UNCHECKED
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

// A free block's first two words: the link of its chain and a key that says it is free. The
// key is set whenever a block is handed back and cleared when it is lent out again, so a block
// handed back twice is known at once, before the cache would link it to itself and lend it to two
// owners. A live node's second word is its owner's data: the key mixes the block's address into
// a fixed odd constant, so that neither a copied free block nor a pointer to itself looks free.
struct FreeBlock {
  FreeBlock* next;
  uintptr_t key;
};
inline constexpr size_t linkBytes = sizeof(FreeBlock);
static_assert(linkBytes <= step);
inline constexpr uintptr_t keySalt = 0x9E3779B97F4A7C15u;
inline uintptr_t freeKey(void const* block) {
  return keySalt ^ reinterpret_cast<uintptr_t>(block);
}
// Whether the block holds the key (a lent node of fewer than 16 bytes is not open that far under
// the sanitizer: the look is unchecked).
ZORV_POOL_UNCHECKED inline bool holdsFreeKey(void const* block) {
  return static_cast<FreeBlock const*>(block)->key == freeKey(block);
}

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
// Up to `wanted` blocks, in ascending address order, each holding the key; fewer (or none) only
// when the system has no memory left. Under the sanitizer only their link and key are open.
Chain runsTake(unsigned cls, unsigned wanted);
// The class of the run a block lies in (the block from runsTake).
unsigned runsClassOf(void const* block);
// Blocks of the class, any number, taken from runsTake earlier. A block given twice, or given as
// a block of another class, is the fatal stop.
void runsGive(unsigned cls, FreeBlock* head);

}  // namespace alloc_pool
