// The allocation layer: a 16-byte header in front of every block holds the requested size (16
// keeps the payload as aligned as malloc's own). Each thread counts its own requests in plain
// (unlocked) increments; a reader sums the live threads' counts and those of threads gone. The
// fault injection is meant for single-threaded tests.
#include "runtime/Alloc.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

constexpr size_t headerSize = allocHeaderSize;

// One thread's counts. Only the owning thread writes them, so an increment is a relaxed load and
// store (no lock prefix); other threads read them relaxed when they sum.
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

void* rt_alloc(size_t bytes) {
  if (bytes > maxAllocation || injectedFailure()) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  char* raw = static_cast<char*>(std::malloc(headerSize + bytes));
  if (!raw) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  count(&ThreadCounts::allocs, endedAllocs);
  return raw + headerSize;
}

void* rt_realloc(void* block, size_t bytes) {
  if (!block)
    return rt_alloc(bytes);
  if (bytes > maxAllocation || injectedFailure()) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  char* raw = static_cast<char*>(std::realloc(headerOf(block), headerSize + bytes));
  if (!raw) {
    count(&ThreadCounts::failed, endedFailed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  count(&ThreadCounts::reallocs, endedReallocs);
  return raw + headerSize;
}

void rt_free(void* block) {
  if (!block)
    return;
  count(&ThreadCounts::frees, endedFrees);
  std::free(headerOf(block));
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
