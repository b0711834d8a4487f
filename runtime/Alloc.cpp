// The allocation layer: a 16-byte header in front of every block holds the requested size (16
// keeps the payload as aligned as malloc's own). Counters are relaxed atomics so that worker
// threads may allocate too; the fault injection is meant for single-threaded tests.
#include "runtime/Alloc.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr size_t headerSize = allocHeaderSize;

std::atomic<uint64_t> allocCount{0};
std::atomic<uint64_t> reallocCount{0};
std::atomic<uint64_t> freeCount{0};
std::atomic<uint64_t> failCount{0};
std::atomic<long long> allowedBeforeFailure{-1};

// True when this request must fail by injection; consumes one allowed request otherwise.
bool injectedFailure() {
  long long left = allowedBeforeFailure.load(std::memory_order_relaxed);
  if (left < 0)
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
    failCount.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  char* raw = static_cast<char*>(std::malloc(headerSize + bytes));
  if (!raw) {
    failCount.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  allocCount.fetch_add(1, std::memory_order_relaxed);
  return raw + headerSize;
}

void* rt_realloc(void* block, size_t bytes) {
  if (!block)
    return rt_alloc(bytes);
  if (bytes > maxAllocation || injectedFailure()) {
    failCount.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  char* raw = static_cast<char*>(std::realloc(headerOf(block), headerSize + bytes));
  if (!raw) {
    failCount.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  *reinterpret_cast<size_t*>(raw) = bytes;
  reallocCount.fetch_add(1, std::memory_order_relaxed);
  return raw + headerSize;
}

void rt_free(void* block) {
  if (!block)
    return;
  freeCount.fetch_add(1, std::memory_order_relaxed);
  std::free(headerOf(block));
}

AllocCounters allocCounters() {
  AllocCounters c;
  c.allocs = allocCount.load(std::memory_order_relaxed);
  c.reallocs = reallocCount.load(std::memory_order_relaxed);
  c.frees = freeCount.load(std::memory_order_relaxed);
  c.failed = failCount.load(std::memory_order_relaxed);
  return c;
}

void failAllocationsAfter(long long n) {
  allowedBeforeFailure.store(n < 0 ? -1 : n, std::memory_order_relaxed);
}
