// The allocation layer: a 16-byte header in front of every block holds the requested size (16
// keeps the payload as aligned as malloc's own). Each thread counts its own requests in plain
// (unlocked) increments; a reader sums the live threads' counts and those of threads gone. Node
// blocks and small blocks come from runs of their class (AllocRuns.cpp) through a small per-thread
// cache; larger blocks are the heap's. The fault injection is meant for single-threaded tests.
// A free block holds a key (AllocPool.h): handing it back again is the fatal stop where it happens.
#include "runtime/Alloc.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/AllocPool.h"
#include "runtime/Fatal.h"

namespace {

using alloc_pool::blockSize;
using alloc_pool::classCount;
using alloc_pool::FreeBlock;
using alloc_pool::linkBytes;

// A block handed back that is free already (in a cache or the runs): the fatal stop. Without it the
// cache would link the block to itself, and the next allocations of its class would lend it to
// two owners; the runs see it only if both copies reach them.
inline void checkNotFree(void const* raw) {
  if (alloc_pool::holdsFreeKey(raw)) [[unlikely]]
    fatalStop(fatal_text::blockFreedTwice);
}

// A block coming back: it takes the key. Under the sanitizer its bytes past the link and key are
// cleared (the leak checker reads the runs, and stale pointers there would hide leaks) and closed.
inline FreeBlock* markFree(void* raw, unsigned cls) {
#ifdef ZORV_POOL_POISON
  size_t size = blockSize(cls);
  ASAN_UNPOISON_MEMORY_REGION(raw, size);
  std::memset(static_cast<char*>(raw) + linkBytes, 0, size - linkBytes);
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(raw) + linkBytes, size - linkBytes);
#else
  (void)cls;
#endif
  auto* b = static_cast<FreeBlock*>(raw);
  b->key = alloc_pool::freeKey(b);
  return b;
}

// A block going out to an owner of `bytes` (the header included): its key is cleared, and under
// the sanitizer exactly those bytes are open.
inline void* lend(FreeBlock* b, unsigned cls, size_t bytes) {
  b->key = 0;
#ifdef ZORV_POOL_POISON
  ASAN_POISON_MEMORY_REGION(b, blockSize(cls));
  ASAN_UNPOISON_MEMORY_REGION(b, bytes);
#else
  (void)cls;
  (void)bytes;
#endif
  return b;
}

// Free node and small blocks by class, kept for reuse by the thread that freed them (whichever
// thread allocated them). A class that runs dry takes a batch from the runs, lowest addresses
// first; a class that reaches two batches hands its newest batch back, so nothing piles up on a
// thread that frees what another allocates.
struct NodeCache {
  FreeBlock* head[classCount];
  unsigned count[classCount];

  FreeBlock* pop(unsigned cls) {
    FreeBlock* b = head[cls];
    if (b) {
      head[cls] = b->next;
      --count[cls];
    }
    return b;
  }
  // A block of the class from the cache, else from a fresh batch; null when out of memory.
  FreeBlock* popOrRefill(unsigned cls) {
    if (FreeBlock* b = pop(cls))
      return b;
    alloc_pool::Chain batch = alloc_pool::runsTake(cls, alloc_pool::batchOf(cls));
    if (!batch.head) [[unlikely]]
      return nullptr;
    head[cls] = batch.head->next;
    count[cls] = batch.count - 1;
    return batch.head;
  }
  // The count at which a class hands a batch back (a table: one load on every free).
  static constexpr auto capacity = [] {
    std::array<uint16_t, classCount> t{};
    for (unsigned cls = 0; cls < classCount; ++cls)
      t[cls] = uint16_t(2 * alloc_pool::batchOf(cls));
    return t;
  }();

  // A block handed back (checked by the caller with checkNotFree).
  void push(unsigned cls, void* raw) {
    FreeBlock* b = markFree(raw, cls);
    b->next = head[cls];
    head[cls] = b;
    if (++count[cls] == capacity[cls]) [[unlikely]]
      spill(cls);
  }
  // The newest batch goes back while its lines are still cached: a long run of frees (a large tree
  // or list torn down) costs each block a bit set in its run.
  [[gnu::noinline]] void spill(unsigned cls) {
    unsigned n = alloc_pool::batchOf(cls);
    FreeBlock* first = head[cls];
    FreeBlock* last = first;
    for (unsigned i = 1; i < n; ++i)
      last = last->next;
    head[cls] = last->next;
    count[cls] -= n;
    last->next = nullptr;
    alloc_pool::runsGive(cls, first);
  }
  void releaseAll() {
    for (unsigned cls = 0; cls < classCount; ++cls) {
      if (head[cls])
        alloc_pool::runsGive(cls, head[cls]);
      head[cls] = nullptr;
      count[cls] = 0;
    }
  }
};

constexpr size_t headerSize = allocHeaderSize;

// One thread's counts and free node blocks. Only the owning thread writes the counts, so an
// increment is a relaxed load and store (no lock prefix); other threads read them relaxed when
// they sum.
struct ThreadCounts {
  std::atomic<uint64_t> allocs;
  std::atomic<uint64_t> reallocs;
  std::atomic<uint64_t> frees;
  std::atomic<uint64_t> failed;
  ThreadCounts* next;
  ThreadCounts* prev;
  // 0: not yet listed, 1: listed, 2: the thread is ending and its counts were folded into the
  // totals of ended threads (blocks freed by later thread-exit destructors count there directly).
  unsigned char state;
  NodeCache nodes;
};

constinit thread_local ThreadCounts counts{};

// The list of live threads' counts and the totals of ended ones, under one lock.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}
ThreadCounts* registryHead = nullptr;
std::atomic<uint64_t> endedAllocs{0};
std::atomic<uint64_t> endedReallocs{0};
std::atomic<uint64_t> endedFrees{0};
std::atomic<uint64_t> endedFailed{0};

std::atomic<long long> allowedBeforeFailure{-1};

// Takes the thread's counts off the list when the thread ends; constructed on the thread's first
// counted request.
struct Unlister {
  ~Unlister() {
    counts.nodes.releaseAll();
    std::lock_guard<std::mutex> hold(registryLock());
    endedAllocs.fetch_add(counts.allocs.load(std::memory_order_relaxed), std::memory_order_relaxed);
    endedReallocs.fetch_add(counts.reallocs.load(std::memory_order_relaxed), std::memory_order_relaxed);
    endedFrees.fetch_add(counts.frees.load(std::memory_order_relaxed), std::memory_order_relaxed);
    endedFailed.fetch_add(counts.failed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (counts.prev)
      counts.prev->next = counts.next;
    else
      registryHead = counts.next;
    if (counts.next)
      counts.next->prev = counts.prev;
    counts.state = 2;
  }
};

void list() {
  {
    std::lock_guard<std::mutex> hold(registryLock());
    counts.next = registryHead;
    counts.prev = nullptr;
    if (registryHead)
      registryHead->prev = &counts;
    registryHead = &counts;
    counts.state = 1;
  }
  thread_local Unlister unlister;
  (void)unlister;
}

// The slow path of a count: the thread's first request lists it; after its end the count goes to
// the ended totals.
[[gnu::noinline]] void countSlow(std::atomic<uint64_t> ThreadCounts::*field, std::atomic<uint64_t>& ended) {
  if (counts.state == 0)
    list();
  if (counts.state == 2) {
    ended.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  auto& c = counts.*field;
  c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

inline void count(std::atomic<uint64_t> ThreadCounts::*field, std::atomic<uint64_t>& ended) {
  if (counts.state == 1) [[likely]] {
    auto& c = counts.*field;
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  countSlow(field, ended);
}

// True when this request must fail by injection; consumes one allowed request otherwise.
bool injectedFailure() {
  long long left = allowedBeforeFailure.load(std::memory_order_relaxed);
  if (left < 0) [[likely]]
    return false;
  if (left == 0)
    return true;
  allowedBeforeFailure.store(left - 1, std::memory_order_relaxed);
  return false;
}

size_t* headerOf(void const* block) {
  return reinterpret_cast<size_t*>(static_cast<char*>(const_cast<void*>(block)) - headerSize);
}

}  // namespace

namespace {

// A block for a thread that has ended (its cache is gone), and one freed after its end.
FreeBlock* takeOne(unsigned cls) {
  return alloc_pool::runsTake(cls, 1).head;
}
void giveOne(unsigned cls, void* raw) {
  FreeBlock* b = markFree(raw, cls);
  b->next = nullptr;
  alloc_pool::runsGive(cls, b);
}

// Small blocks (the header and the request within the caches' limit) are blocks of the caches'
// classes with the header in front: node blocks and small blocks share the node classes, and the
// header's size tells the free which class a block is. A block of a class is always a block of
// the class's runs, so any block of the class may serve any request of it.
static_assert(alloc_pool::nodeClassCount * alloc_pool::step == nodePoolLimit);
constexpr size_t smallLimit = alloc_pool::cacheLimit - headerSize;

// The class of header + bytes by 16-byte steps: one load on the fast paths, node and wide classes
// alike (the wide classes' edges are 16-byte steps too).
constexpr auto classByStep = [] {
  std::array<uint8_t, alloc_pool::cacheLimit / alloc_pool::step + 1> t{};
  for (size_t i = 1; i < t.size(); ++i)
    t[i] = uint8_t(alloc_pool::cacheClassOf(i * alloc_pool::step));
  return t;
}();

// For bytes <= smallLimit.
inline unsigned smallClass(size_t bytes) {
  return classByStep[(bytes + headerSize + alloc_pool::step - 1) / alloc_pool::step];
}

// A block of the class from the thread's cache, else from the runs; uncounted and not yet lent.
[[gnu::noinline]] FreeBlock* takeSmallSlow(unsigned cls) {
  if (counts.state == 0)
    list();
  if (counts.state == 1)
    return counts.nodes.popOrRefill(cls);
  return takeOne(cls);
}
inline FreeBlock* takeSmall(unsigned cls) {
  if (counts.state == 1) [[likely]] {
    if (FreeBlock* b = counts.nodes.head[cls]) [[likely]] {
      counts.nodes.head[cls] = b->next;
      --counts.nodes.count[cls];
      return b;
    }
  }
  return takeSmallSlow(cls);
}

// Keeps a block of the class in the thread's cache (the runs' once the thread has ended);
// uncounted.
[[gnu::noinline]] void giveSmallSlow(void* raw, unsigned cls) {
  if (counts.state == 0)
    list();
  if (counts.state == 2) {
    giveOne(cls, raw);
    return;
  }
  counts.nodes.push(cls, raw);
}
inline void giveSmall(void* raw, unsigned cls) {
  if (counts.state == 1) [[likely]] {
    counts.nodes.push(cls, raw);
    return;
  }
  giveSmallSlow(raw, cls);
}

}  // namespace

namespace {

// A small block of `bytes` lent from the class's cache; null when out of memory.
inline char* lendSmall(size_t bytes) {
  unsigned cls = smallClass(bytes);
  FreeBlock* b = takeSmall(cls);
  return b ? static_cast<char*>(lend(b, cls, headerSize + bytes)) : nullptr;
}

// Every request the fast paths below leave: failures, injection, heap blocks, a thread not yet
// listed or already ended.
[[gnu::noinline]] void* allocSlow(size_t bytes) {
  if (bytes > maxAllocation || injectedFailure()) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  char* raw = bytes <= smallLimit ? lendSmall(bytes) : static_cast<char*>(std::malloc(headerSize + bytes));
  if (!raw) [[unlikely]] {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  count(&ThreadCounts::allocs, endedAllocs);
  return raw + headerSize;
}

}  // namespace

void* rt_alloc(size_t bytes) {
  // The common case in a few instructions and no stack frame: a small block from the thread's
  // cache. A cached block means the thread is listed (an ending thread empties its cache and
  // never fills it again), so its counts are the thread's own.
  if (bytes <= smallLimit) [[likely]] {
    unsigned cls = smallClass(bytes);
    FreeBlock* b = counts.nodes.head[cls];
    if (b && allowedBeforeFailure.load(std::memory_order_relaxed) < 0) [[likely]] {
      counts.nodes.head[cls] = b->next;
      --counts.nodes.count[cls];
      lend(b, cls, headerSize + bytes);
      *reinterpret_cast<size_t*>(b) = bytes;
      counts.allocs.store(counts.allocs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return reinterpret_cast<char*>(b) + headerSize;
    }
  }
  return allocSlow(bytes);
}

namespace {

[[gnu::noinline]] void* reallocBlock(void* block, size_t bytes) {
  if (bytes > maxAllocation || injectedFailure()) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  checkNotFree(headerOf(block));
  char* raw;
  size_t had = *headerOf(block);
  if (had <= smallLimit || bytes <= smallLimit) {
    // A small block stays in its class or moves: a heap realloc could leave a block smaller than
    // its new class (or hand a class block to the heap's realloc at another size).
    if (had <= smallLimit && bytes <= smallLimit && smallClass(had) == smallClass(bytes)) {
      raw = static_cast<char*>(
          lend(reinterpret_cast<FreeBlock*>(headerOf(block)), smallClass(bytes), headerSize + bytes));
    } else {
      raw = bytes <= smallLimit ? lendSmall(bytes) : static_cast<char*>(std::malloc(headerSize + bytes));
      if (!raw) [[unlikely]] {
        count(&ThreadCounts::failed, endedFailed);
        return nullptr;
      }
      std::memcpy(raw + headerSize, block, had < bytes ? had : bytes);
      if (had <= smallLimit)
        giveSmall(headerOf(block), smallClass(had));
      else
        std::free(headerOf(block));
    }
  } else {
    raw = static_cast<char*>(std::realloc(headerOf(block), headerSize + bytes));
  }
  if (!raw) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  count(&ThreadCounts::reallocs, endedReallocs);
  return raw + headerSize;
}

}  // namespace

// Growing from nothing (a container's first block) is the common case: a jump, no frame.
void* rt_realloc(void* block, size_t bytes) {
  if (!block)
    return rt_alloc(bytes);
  return reallocBlock(block, bytes);
}

namespace {

[[gnu::noinline]] void freeSlow(void* block) {
  count(&ThreadCounts::frees, endedFrees);
  size_t bytes = *headerOf(block);
  if (bytes <= smallLimit) {
    giveSmall(headerOf(block), smallClass(bytes));
    return;
  }
  std::free(headerOf(block));
}

}  // namespace

void rt_free(void* block) {
  if (!block)
    return;
  // Before the size is read: a free block's first word is its link.
  checkNotFree(headerOf(block));
  // The common case without a stack frame: a small block back to a listed thread's cache.
  size_t bytes = *headerOf(block);
  if (bytes <= smallLimit && counts.state == 1) [[likely]] {
    counts.frees.store(counts.frees.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    counts.nodes.push(smallClass(bytes), headerOf(block));
    return;
  }
  freeSlow(block);
}

AllocCounters allocCounters() {
  std::lock_guard<std::mutex> hold(registryLock());
  AllocCounters c;
  c.allocs = endedAllocs.load(std::memory_order_relaxed);
  c.reallocs = endedReallocs.load(std::memory_order_relaxed);
  c.frees = endedFrees.load(std::memory_order_relaxed);
  c.failed = endedFailed.load(std::memory_order_relaxed);
  for (ThreadCounts const* t = registryHead; t; t = t->next) {
    c.allocs += t->allocs.load(std::memory_order_relaxed);
    c.reallocs += t->reallocs.load(std::memory_order_relaxed);
    c.frees += t->frees.load(std::memory_order_relaxed);
    c.failed += t->failed.load(std::memory_order_relaxed);
  }
  return c;
}

void failAllocationsAfter(long long n) {
  allowedBeforeFailure.store(n < 0 ? -1 : n, std::memory_order_relaxed);
}

// ---- node blocks

namespace {

inline void bump(std::atomic<uint64_t>& c) {
  c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A block from the runs when the thread has none of the class (or has ended: thread-exit
// destructors that run after the layer's own count with the ended threads).
[[gnu::noinline]] void* allocNodeSlow(unsigned cls, size_t bytes) {
  if (counts.state == 0)
    list();
  FreeBlock* b;
  if (counts.state == 2) {
    b = takeOne(cls);
    (b ? endedAllocs : endedFailed).fetch_add(1, std::memory_order_relaxed);
  } else {
    b = counts.nodes.popOrRefill(cls);
    bump(b ? counts.allocs : counts.failed);
  }
  return b ? lend(b, cls, bytes) : nullptr;
}

[[gnu::noinline]] void freeNodeSlow(void* block, unsigned cls) {
  if (counts.state == 0)
    list();
  if (counts.state == 2) {
    endedFrees.fetch_add(1, std::memory_order_relaxed);
    giveOne(cls, block);
    return;
  }
  bump(counts.frees);
  counts.nodes.push(cls, block);
}

#ifdef ZORV_POOL_POISON
}  // namespace
// The sanitizer's own allocator answers whether a block is one of its heap blocks.
extern "C" int __sanitizer_get_ownership(void const volatile* p);
namespace {

// Under the sanitizer a node is open for exactly the bytes it was lent with, so the size handed
// back is checked: freed with another size, it would later be lent as a block of that size.
void checkNodeSize(void const* block, size_t bytes) {
  auto const* p = static_cast<char const*>(block);
  if (bytes > nodePoolLimit) {
    // An rt_alloc block: its header is open and holds the size.
    if (__asan_region_is_poisoned(const_cast<char*>(p) - allocHeaderSize, allocHeaderSize) ||
        sizeOfAllocatedMem(block) != bytes)
      fatalStop(fatal_text::nodeFreeSize);
    return;
  }
  // A heap block is no run's: its run header is not read.
  unsigned cls = alloc_pool::classOf(bytes);
  if (__sanitizer_get_ownership(p - allocHeaderSize) ||
      (bytes && __asan_address_is_poisoned(p + bytes - 1)) ||
      (bytes < blockSize(cls) && !__asan_address_is_poisoned(p + bytes)) ||
      alloc_pool::runsClassOf(block) != cls)
    fatalStop(fatal_text::nodeFreeSize);
}
#endif

}  // namespace

void* rt_alloc_node(size_t bytes) {
  if (bytes > nodePoolLimit)
    return rt_alloc(bytes);
  if (injectedFailure()) [[unlikely]] {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  unsigned cls = alloc_pool::classOf(bytes);
  if (counts.state == 1) [[likely]] {
    if (FreeBlock* b = counts.nodes.head[cls]) [[likely]] {
      counts.nodes.head[cls] = b->next;
      --counts.nodes.count[cls];
      bump(counts.allocs);
      return lend(b, cls, bytes);
    }
  }
  return allocNodeSlow(cls, bytes);
}

void rt_free_node(void* block, size_t bytes) {
  if (!block)
    return;
  if (bytes > nodePoolLimit) {
#ifdef ZORV_POOL_POISON
    checkNodeSize(block, bytes);
#endif
    rt_free(block);
    return;
  }
  checkNotFree(block);
#ifdef ZORV_POOL_POISON
  checkNodeSize(block, bytes);
#endif
  unsigned cls = alloc_pool::classOf(bytes);
  if (counts.state == 1) [[likely]] {
    bump(counts.frees);
    counts.nodes.push(cls, block);
    return;
  }
  freeNodeSlow(block, cls);
}
