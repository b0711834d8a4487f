// The allocation layer: exact size read-back, counting and injected failures; small blocks served
// from the per-thread caches across class boundaries, reallocs and threads.
#include <gtest/gtest.h>

#include "runtime/Alloc.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "runtime/AllocPool.h"
#include "runtime/String.h"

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

// ---- small blocks: a header and the request within the caches' limit share the node blocks'
// caches (node classes) or take the wider classes above them

void stamp(void* block, size_t bytes, unsigned tag) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    p[i] = static_cast<unsigned char>(tag * 131 + i);
}
// The first `bytes` bytes as stamp(tag) left them.
bool stamped(void const* block, size_t bytes, unsigned tag) {
  auto const* p = static_cast<unsigned char const*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i] != static_cast<unsigned char>(tag * 131 + i))
      return false;
  return true;
}

// Requests on both sides of every class edge (the header counted), node and wide classes, and
// past the cached sizes.
std::vector<size_t> smallEdges() {
  std::vector<size_t> sizes{0, 1};
  auto around = [&](size_t edge) {
    for (size_t s : {edge - allocHeaderSize - 1, edge - allocHeaderSize, edge - allocHeaderSize + 1})
      sizes.push_back(s);
  };
  for (size_t edge = 2 * alloc_pool::step; edge <= nodePoolLimit; edge += alloc_pool::step)
    around(edge);
  for (size_t edge = nodePoolLimit + alloc_pool::wideStep;
       edge <= alloc_pool::cacheLimit + 2 * alloc_pool::wideStep; edge += alloc_pool::wideStep)
    around(edge);
  sizes.push_back(4096);
  return sizes;
}

struct Held {
  void* p;
  size_t bytes;
  unsigned tag;
};

TEST(AllocSmall, EveryClassEdgeGivesSeparateAlignedBlocksBesideNodeBlocks) {
  // More than two batches of every size (of the larger node-class batch), freed in a shuffled
  // order and taken again, with node blocks of every class taken in between from the same caches.
  static_assert(alloc_pool::batchSize >= alloc_pool::wideBatchSize);
  constexpr unsigned perSize = 2 * alloc_pool::batchSize + 9;
  AllocProbe probe;
  std::vector<Held> held;
  unsigned tag = 0;
  for (size_t bytes : smallEdges())
    for (unsigned i = 0; i < perSize; ++i) {
      void* p = rt_alloc(bytes);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << bytes;
      EXPECT_EQ(sizeOfAllocatedMem(p), bytes);
      stamp(p, bytes, ++tag);
      held.push_back({p, bytes, tag});
    }
  std::shuffle(held.begin(), held.end(), std::mt19937(3));
  std::vector<Held> nodes;
  for (size_t i = 0; i < held.size(); i += 2) {
    rt_free(held[i].p);
    size_t nodeBytes = held[i].bytes + allocHeaderSize;
    if (nodeBytes <= nodePoolLimit) {
      void* n = rt_alloc_node(nodeBytes);
      ASSERT_NE(n, nullptr);
      stamp(n, nodeBytes, ++tag);
      nodes.push_back({n, nodeBytes, tag});
    }
    held[i].p = rt_alloc(held[i].bytes);
    ASSERT_NE(held[i].p, nullptr);
    EXPECT_EQ(sizeOfAllocatedMem(held[i].p), held[i].bytes);
    stamp(held[i].p, held[i].bytes, held[i].tag);
  }
  for (Held const& h : held) {
    ASSERT_TRUE(stamped(h.p, h.bytes, h.tag)) << "block of " << h.bytes << " bytes overwritten";
    rt_free(h.p);
  }
  for (Held const& n : nodes) {
    ASSERT_TRUE(stamped(n.p, n.bytes, n.tag)) << "node of " << n.bytes << " bytes overwritten";
    rt_free_node(n.p, n.bytes);
  }
  EXPECT_EQ(probe.allocs(), held.size() + held.size() / 2 + held.size() % 2 + nodes.size());
  EXPECT_EQ(probe.reallocs(), 0u);
  EXPECT_EQ(probe.live(), 0);
}

// A block grown a byte at a time far past the cached sizes and shrunk back to nothing keeps its
// contents and reads back its size at every step; each step is one realloc and nothing leaks.
TEST(AllocSmall, ReallocAcrossEveryClassAndBackKeepsContents) {
  constexpr size_t top = alloc_pool::cacheLimit * 2;
  AllocProbe probe;
  auto* p = static_cast<unsigned char*>(rt_alloc(0));
  ASSERT_NE(p, nullptr);
  for (size_t n = 1; n <= top; ++n) {
    p = static_cast<unsigned char*>(rt_realloc(p, n));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sizeOfAllocatedMem(p), n);
    ASSERT_TRUE(stamped(p, n - 1, 9)) << n;
    p[n - 1] = static_cast<unsigned char>(9 * 131 + n - 1);
  }
  for (size_t n = top; n-- > 0;) {
    p = static_cast<unsigned char*>(rt_realloc(p, n));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sizeOfAllocatedMem(p), n);
    ASSERT_TRUE(stamped(p, n, 9)) << n;
  }
  // Jumps between a small and a large block, both ways, and between distant node and wide classes.
  for (size_t n : {size_t(4000), size_t(3), size_t(200), size_t(17), size_t(nodePoolLimit), size_t(700),
                   size_t(5), size_t(alloc_pool::cacheLimit - allocHeaderSize), size_t(0)}) {
    stamp(p, sizeOfAllocatedMem(p), 11);
    size_t kept = std::min(n, sizeOfAllocatedMem(p));
    p = static_cast<unsigned char*>(rt_realloc(p, n));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sizeOfAllocatedMem(p), n);
    ASSERT_TRUE(stamped(p, kept, 11)) << n;
  }
  rt_free(p);
  EXPECT_EQ(probe.allocs(), 1u);
  EXPECT_EQ(probe.reallocs(), 2 * top + 9);
  EXPECT_EQ(probe.live(), 0);
}

// Injected failures apply to cached blocks as to heap blocks; a failed realloc, whether it stays
// in its class or would move, leaves the block as it was.
TEST(AllocSmall, InjectedFailureLeavesBlocksAsTheyWere) {
  void* warm = rt_alloc(40);  // blocks of the classes in the thread's cache
  rt_free(warm);
  warm = rt_alloc(700);
  rt_free(warm);
  void* a = rt_alloc(40);
  ASSERT_NE(a, nullptr);
  stamp(a, 40, 2);
  AllocCounters before = allocCounters();
  failAllocationsAfter(0);
  EXPECT_EQ(rt_alloc(40), nullptr);
  EXPECT_EQ(rt_realloc(a, 41), nullptr);    // same class
  EXPECT_EQ(rt_realloc(a, 100), nullptr);   // another class
  EXPECT_EQ(rt_realloc(a, 700), nullptr);   // a wide class
  EXPECT_EQ(rt_realloc(a, 5000), nullptr);  // a heap block
  EXPECT_EQ(rt_realloc(nullptr, 8), nullptr);
  EXPECT_EQ(rt_alloc(700), nullptr);
  failAllocationsAfter(-1);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.failed - before.failed, 7u);
  EXPECT_EQ(after.allocs, before.allocs);
  EXPECT_EQ(after.reallocs, before.reallocs);
  EXPECT_EQ(sizeOfAllocatedMem(a), 40u);
  EXPECT_TRUE(stamped(a, 40, 2));
  rt_free(a);
}

// One thread allocates and grows small blocks, another shrinks and frees them, round after round:
// counts add up, contents survive, and the freeing thread's cache does not hoard the blocks.
TEST(AllocSmall, BlocksReallocatedAndFreedOnAnotherThread) {
  constexpr unsigned rounds = 100, perRound = 300;
  AllocCounters before = allocCounters();
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Held> handed;
  bool handedFull = false;
  unsigned damaged = 0;
  std::thread consumer([&] {
    for (unsigned r = 0; r < rounds; ++r) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return handedFull; });
      for (Held& h : handed) {
        damaged += !stamped(h.p, h.bytes, h.tag);
        size_t shrunk = h.bytes / 3;
        h.p = rt_realloc(h.p, shrunk);
        damaged += !h.p || !stamped(h.p, shrunk, h.tag);
        rt_free(h.p);
      }
      handed.clear();
      handedFull = false;
      changed.notify_all();
    }
  });
  std::mt19937 random(5);
  for (unsigned r = 0; r < rounds; ++r) {
    std::vector<Held> made;
    for (unsigned i = 0; i < perRound; ++i) {
      size_t bytes = random() % (nodePoolLimit - allocHeaderSize + 1);
      void* p = rt_alloc(bytes);
      ASSERT_NE(p, nullptr);
      stamp(p, bytes, i);
      size_t grown = bytes + random() % 64;
      p = rt_realloc(p, grown);
      ASSERT_NE(p, nullptr);
      stamp(p, grown, i);
      made.push_back({p, grown, i});
    }
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return !handedFull; });
    handed = std::move(made);
    handedFull = true;
    changed.notify_all();
  }
  consumer.join();
  EXPECT_EQ(damaged, 0u);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, uint64_t(rounds) * perRound);
  EXPECT_EQ(after.reallocs - before.reallocs, 2 * uint64_t(rounds) * perRound);
  EXPECT_EQ(after.frees - before.frees, uint64_t(rounds) * perRound);
}

// Texts held by a thread-local object outlive the layer's record of their thread: their frees go
// to the heap and still count, as do frees on the main thread of blocks the thread left.
struct LateTexts {
  std::vector<string> texts;
};

TEST(AllocSmall, FreesAfterTheThreadsEndStillCount) {
  AllocCounters before = allocCounters();
  std::vector<void*> leftBehind;
  std::thread worker([&] {
    thread_local LateTexts late;
    for (int i = 0; i < 100; ++i)
      late.texts.push_back(string(unsigned(1 + i), 'x'));
    for (int i = 0; i < 150; ++i)
      leftBehind.push_back(rt_alloc(size_t(i)));
    for (int i = 0; i < 50; ++i) {
      rt_free(leftBehind.back());
      leftBehind.pop_back();
    }
  });
  worker.join();
  for (void* p : leftBehind)
    rt_free(p);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, 100u + 150u);
  EXPECT_EQ(after.frees - before.frees, 100u + 150u);
}

}  // namespace
