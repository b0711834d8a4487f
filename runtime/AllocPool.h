// The size classes of the allocation layer's node blocks and the free-block link of its
// per-thread caches (internal to the layer and its tests).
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

// Blocks come in classes of 16-byte steps up to nodePoolLimit bytes (16-byte aligned, as malloc's).
inline constexpr size_t step = 16;
inline constexpr unsigned classCount = 16;
// A thread keeps fewer than two batches of free blocks of a class; a full second batch goes back
// to the heap. 128: the records of a page of a few hundred objects, freed together, are all
// taken again by the next page (the cache holds at most about 64 KB of the largest class).
inline constexpr unsigned batchSize = 128;

inline constexpr unsigned classOf(size_t bytes) {
  return bytes ? unsigned((bytes - 1) / step) : 0;
}
inline constexpr size_t blockSize(unsigned cls) {
  return (cls + 1) * step;
}

struct FreeBlock {
  FreeBlock* next;
};

}  // namespace alloc_pool
