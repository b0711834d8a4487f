// The one allocation layer under the runtime's containers. Each block remembers the size that was
// asked for, so capacities read back through sizeOfAllocatedMem are exact and do not depend on
// the C library's rounding; tests count allocations here and can make them fail.
#pragma once

#include <cstddef>
#include <cstdint>

// malloc/realloc/free through the layer. A request above maxAllocation (or an injected failure)
// answers null, exactly as an exhausted heap would; callers decide what that means. Small blocks
// (the header and the request within 1 KB) come from the same per-thread caches as node blocks,
// and may be reallocated and freed on any thread as well.
[[nodiscard]] void* rt_alloc(size_t bytes);
[[nodiscard]] void* rt_realloc(void* block, size_t bytes);
void rt_free(void* block);

// Small blocks of a fixed size (tree and list nodes) without the size header: the caller hands
// the size it asked for back to the free. Each thread keeps a few freed blocks of every 16-byte
// size class up to nodePoolLimit bytes for reuse (larger ones are ordinary blocks). They count as
// rt_alloc and rt_free do, and may be freed on any thread. Null on failure, as rt_alloc.
[[nodiscard]] void* rt_alloc_node(size_t bytes);
void rt_free_node(void* block, size_t bytes);
inline constexpr size_t nodePoolLimit = 256;

// Every block is preceded by a header of this size whose first word is the requested size.
inline constexpr size_t allocHeaderSize = 16;

// The size asked for when the block was allocated (or last reallocated); 0 for null. Inline:
// the containers ask for it on every growth check.
inline size_t sizeOfAllocatedMem(void const* block) {
  return block ? *reinterpret_cast<size_t const*>(static_cast<char const*>(block) - allocHeaderSize) : 0;
}

// Lengths, counts and capacities of the runtime are 32-bit: no block may be larger.
inline constexpr size_t maxAllocation = 0xFFFFFFFFu;

// Counters of the layer, process-wide (every thread's, ended threads' included) and never
// reset; compare two snapshots.
struct AllocCounters {
  uint64_t allocs = 0;    // rt_alloc and rt_realloc of null that succeeded
  uint64_t reallocs = 0;  // rt_realloc of a block that succeeded
  uint64_t frees = 0;     // rt_free of a block (not of null)
  uint64_t failed = 0;    // requests answered with null
};
AllocCounters allocCounters();

// Fault injection for tests: the next `n` requests succeed, every one after them fails, until
// failAllocationsAfter(-1) switches the injection off again.
void failAllocationsAfter(long long n);

// Takes a snapshot at construction; the deltas say what happened since (single-threaded tests).
class AllocProbe {
 public:
  AllocProbe() : start_(allocCounters()) {}
  uint64_t allocs() const { return allocCounters().allocs - start_.allocs; }
  uint64_t reallocs() const { return allocCounters().reallocs - start_.reallocs; }
  uint64_t frees() const { return allocCounters().frees - start_.frees; }
  // Blocks allocated and not yet freed since the snapshot (may be negative as a signed value).
  int64_t live() const { return int64_t(allocs()) - int64_t(frees()); }

 private:
  AllocCounters start_;
};
