// The allocation layer: exact size read-back, counting and injected failures.
#include <gtest/gtest.h>

#include "runtime/Alloc.h"

#include <thread>
#include <vector>

namespace {

TEST(Alloc, SizeReadBackIsTheRequestedSize) {
  EXPECT_EQ(sizeOfAllocatedMem(nullptr), 0u);
  for (size_t n : {0, 1, 7, 8, 24, 25, 4096}) {
    void* p = rt_alloc(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sizeOfAllocatedMem(p), n);
    p = rt_realloc(p, n + 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sizeOfAllocatedMem(p), n + 3);
    rt_free(p);
  }
}

TEST(Alloc, ReallocKeepsContentsAndAlignment) {
  auto* p = static_cast<unsigned char*>(rt_alloc(16));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  for (int i = 0; i < 16; ++i)
    p[i] = static_cast<unsigned char>(i * 7);
  p = static_cast<unsigned char*>(rt_realloc(p, 100000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(p[i], static_cast<unsigned char>(i * 7));
  rt_free(p);
}

TEST(Alloc, ProbeCountsAllocationsAndFrees) {
  AllocProbe probe;
  void* a = rt_alloc(8);
  void* b = rt_realloc(nullptr, 8);  // realloc of null is an allocation
  b = rt_realloc(b, 64);
  EXPECT_EQ(probe.allocs(), 2u);
  EXPECT_EQ(probe.reallocs(), 1u);
  EXPECT_EQ(probe.live(), 2);
  rt_free(a);
  rt_free(b);
  rt_free(nullptr);
  EXPECT_EQ(probe.frees(), 2u);
  EXPECT_EQ(probe.live(), 0);
}

TEST(Alloc, InjectedFailureAfterNRequests) {
  failAllocationsAfter(2);
  void* a = rt_alloc(8);
  void* b = rt_alloc(8);
  void* c = rt_alloc(8);
  void* d = rt_realloc(a, 32);
  failAllocationsAfter(-1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(d, nullptr);  // a failed realloc leaves the block as it was
  EXPECT_EQ(sizeOfAllocatedMem(a), 8u);
  void* e = rt_alloc(8);
  EXPECT_NE(e, nullptr);
  rt_free(a);
  rt_free(b);
  rt_free(e);
}

TEST(Alloc, RequestsAboveTheLimitFailWithoutAllocating) {
  auto before = allocCounters();
  EXPECT_EQ(rt_alloc(maxAllocation + 1), nullptr);
  EXPECT_EQ(allocCounters().failed, before.failed + 1);
  EXPECT_EQ(allocCounters().allocs, before.allocs);
}

// Each thread counts its own requests; a reader sums those of running threads and of threads
// that have ended, so no count is lost either way.
TEST(Alloc, CountsOfEveryThreadAddUp) {
  constexpr int threads = 4, rounds = 1000;
  AllocCounters before = allocCounters();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([] {
      for (int i = 0; i < rounds; ++i) {
        void* p = rt_alloc(24);
        p = rt_realloc(p, 48);
        rt_free(p);
      }
    });
  // Read while the workers run: a sum of the counts so far, never a torn or falling value.
  AllocCounters during = allocCounters();
  EXPECT_GE(during.allocs, before.allocs);
  for (auto& w : workers)
    w.join();
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, uint64_t(threads * rounds));
  EXPECT_EQ(after.reallocs - before.reallocs, uint64_t(threads * rounds));
  EXPECT_EQ(after.frees - before.frees, uint64_t(threads * rounds));
  EXPECT_LE(during.allocs, after.allocs);
}

}  // namespace
