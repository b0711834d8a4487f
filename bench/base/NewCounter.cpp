// The global operator new and delete of the benchmark program, counting the allocations.
#include "bench/base/NewCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> newCount{0};
}

uint64_t globalNewCount() {
  return newCount.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  newCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  std::abort();  // a benchmark out of memory has nothing to report
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete[](void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
