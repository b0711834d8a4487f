// The allocation layer's node blocks: every size class, counts and leak accounting, blocks freed
// on another thread than the one that allocated them, threads that end holding free blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "runtime/Alloc.h"
#include "runtime/AllocPool.h"
#include "runtime/FatalTesting.h"
#include "runtime/List.h"
#include "runtime/Map.h"

namespace {

// Fills a block with a pattern of its own, so that two blocks sharing bytes show.
void stamp(void* block, size_t bytes, unsigned tag) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    p[i] = static_cast<unsigned char>(tag * 131 + i);
}
bool stamped(void const* block, size_t bytes, unsigned tag) {
  auto const* p = static_cast<unsigned char const*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i] != static_cast<unsigned char>(tag * 131 + i))
      return false;
  return true;
}

struct Block {
  void* p;
  size_t bytes;
  unsigned tag;
};

// Sizes on both sides of every class boundary, the largest pooled size and past it, and zero.
std::vector<size_t> boundarySizes() {
  std::vector<size_t> sizes{0};
  for (size_t edge = alloc_pool::step; edge <= nodePoolLimit; edge += alloc_pool::step)
    for (size_t s : {edge - 1, edge, edge + 1})
      sizes.push_back(s);
  sizes.push_back(nodePoolLimit + alloc_pool::step);
  sizes.push_back(4096);
  return sizes;
}

TEST(NodePool, EveryClassBoundaryGivesSeparateAlignedBlocksAndCountsThem) {
  // More blocks of each size than two batches, so that refills and trims happen in between.
  constexpr unsigned perSize = 3 * alloc_pool::batchSize + 5;
  AllocProbe probe;
  std::vector<Block> blocks;
  unsigned tag = 0;
  for (size_t bytes : boundarySizes())
    for (unsigned i = 0; i < perSize; ++i) {
      void* p = rt_alloc_node(bytes);
      ASSERT_NE(p, nullptr) << bytes;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << bytes;
      stamp(p, bytes, ++tag);
      blocks.push_back({p, bytes, tag});
    }
  EXPECT_EQ(probe.allocs(), blocks.size());
  EXPECT_EQ(probe.live(), int64_t(blocks.size()));
  for (Block const& b : blocks)
    ASSERT_TRUE(stamped(b.p, b.bytes, b.tag)) << "block of " << b.bytes << " bytes overwritten";
  // Freed in a shuffled order and allocated again: still whole and separate.
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
  for (size_t i = 0; i < blocks.size(); i += 2)
    rt_free_node(blocks[i].p, blocks[i].bytes);
  for (size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].p = rt_alloc_node(blocks[i].bytes);
    ASSERT_NE(blocks[i].p, nullptr);
    stamp(blocks[i].p, blocks[i].bytes, blocks[i].tag);
  }
  for (Block const& b : blocks) {
    ASSERT_TRUE(stamped(b.p, b.bytes, b.tag)) << "block of " << b.bytes << " bytes overwritten";
    rt_free_node(b.p, b.bytes);
  }
  rt_free_node(nullptr, 32);
  EXPECT_EQ(probe.frees(), probe.allocs());
  EXPECT_EQ(probe.live(), 0);
}

TEST(NodePool, InjectedFailureAnswersNullAndCountsIt) {
  AllocCounters before = allocCounters();
  failAllocationsAfter(1);
  void* a = rt_alloc_node(32);
  void* b = rt_alloc_node(32);
  void* c = rt_alloc_node(nodePoolLimit + 1);
  failAllocationsAfter(-1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(c, nullptr);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, 1u);
  EXPECT_EQ(after.failed - before.failed, 2u);
  rt_free_node(a, 32);
}

// Containers' nodes are counted blocks: a leak check sees every live entry and none after.
TEST(NodePool, ContainerNodesAreCountedWhileTheyLive) {
  AllocProbe probe;
  {
    map<int, int> m;
    for (int i = 0; i < 100; ++i)
      m.insert(i, i);
    EXPECT_EQ(probe.live(), 100);
    for (int i = 0; i < 100; i += 2)
      m.erase(i);
    EXPECT_EQ(probe.live(), 50);
    list<int> l;
    for (int i = 0; i < 10; ++i)
      l.push_back(i);
    EXPECT_EQ(probe.live(), 50 + 1 + 10);  // the list's sentinel and its nodes
  }
  EXPECT_EQ(probe.live(), 0);
}

// A producer thread allocates and a consumer frees, round after round: every block counts once,
// and the consumer's frees go back to the heap for the producer instead of piling up.
TEST(NodePool, BlocksFreedOnAnotherThreadServeLaterAllocations) {
  constexpr unsigned rounds = 200, perRound = 500;
  constexpr size_t bytes = 40;
  AllocCounters before = allocCounters();
  std::mutex lock;
  std::condition_variable changed;
  std::vector<void*> handed;
  bool handedFull = false, done = false;
  std::set<void*> seen;
  std::thread consumer([&] {
    for (unsigned r = 0; r < rounds; ++r) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return handedFull; });
      for (void* p : handed) {
        EXPECT_TRUE(stamped(p, bytes, 5));
        rt_free_node(p, bytes);
      }
      handed.clear();
      handedFull = false;
      changed.notify_all();
    }
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  });
  for (unsigned r = 0; r < rounds; ++r) {
    std::vector<void*> made;
    for (unsigned i = 0; i < perRound; ++i) {
      void* p = rt_alloc_node(bytes);
      ASSERT_NE(p, nullptr);
      stamp(p, bytes, 5);
      made.push_back(p);
      seen.insert(p);
    }
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return !handedFull; });
    handed = std::move(made);
    handedFull = true;
    changed.notify_all();
  }
  consumer.join();
  EXPECT_TRUE(done);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, uint64_t(rounds) * perRound);
  EXPECT_EQ(after.frees - before.frees, uint64_t(rounds) * perRound);
  // A consumer that kept what it freed would make every round take new blocks: rounds * perRound
  // distinct addresses.
  EXPECT_LT(seen.size(), size_t(8) * perRound);
}

// Threads allocate blocks of every size, hand some to each other through a shared pile and free
// what they hold in any order; afterwards nothing is live and every block kept its contents.
TEST(NodePool, ManyThreadsAllocatingAndFreeingEachOthersBlocks) {
  constexpr unsigned threads = 8, steps = 4000;
  AllocCounters before = allocCounters();
  std::mutex pileLock;
  std::vector<Block> pile;
  std::vector<std::thread> workers;
  std::vector<unsigned> damaged(threads, 0);
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::mt19937 random(t + 1);
      std::vector<Block> mine;
      for (unsigned i = 0; i < steps; ++i) {
        unsigned action = random() % 8;
        if (action < 4 || mine.empty()) {
          size_t bytes = 1 + random() % (nodePoolLimit + 32);
          unsigned tag = t * steps + i;
          void* p = rt_alloc_node(bytes);
          if (!p)
            continue;
          stamp(p, bytes, tag);
          mine.push_back({p, bytes, tag});
        } else if (action < 6) {
          size_t k = random() % mine.size();
          damaged[t] += !stamped(mine[k].p, mine[k].bytes, mine[k].tag);
          rt_free_node(mine[k].p, mine[k].bytes);
          mine[k] = mine.back();
          mine.pop_back();
        } else if (action == 6) {
          std::lock_guard<std::mutex> hold(pileLock);
          pile.push_back(mine.back());
          mine.pop_back();
        } else {
          std::lock_guard<std::mutex> hold(pileLock);
          if (!pile.empty()) {
            mine.push_back(pile.back());
            pile.pop_back();
          }
        }
      }
      for (Block const& b : mine) {
        damaged[t] += !stamped(b.p, b.bytes, b.tag);
        rt_free_node(b.p, b.bytes);
      }
    });
  for (auto& w : workers)
    w.join();
  for (Block const& b : pile) {
    EXPECT_TRUE(stamped(b.p, b.bytes, b.tag));
    rt_free_node(b.p, b.bytes);
  }
  for (unsigned t = 0; t < threads; ++t)
    EXPECT_EQ(damaged[t], 0u) << "thread " << t;
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, after.frees - before.frees);
}

// A thread-local map made before the thread's first allocation is destroyed after the layer has
// let the thread go: those frees still count, as do frees of blocks the ended thread left.
struct LateHolder {
  map<int, int> entries;
};

TEST(NodePool, FreesAfterTheThreadsEndStillCount) {
  AllocCounters before = allocCounters();
  std::vector<void*> leftBehind;
  std::thread worker([&] {
    thread_local LateHolder holder;
    for (int i = 0; i < 300; ++i)
      holder.entries.insert(i, i);
    for (int i = 0; i < 200; ++i)
      leftBehind.push_back(rt_alloc_node(24));
    for (int i = 0; i < 100; ++i) {
      rt_free_node(leftBehind.back(), 24);
      leftBehind.pop_back();
    }
  });
  worker.join();
  for (void* p : leftBehind)
    rt_free_node(p, 24);
  AllocCounters after = allocCounters();
  EXPECT_EQ(after.allocs - before.allocs, 300u + 200u);
  EXPECT_EQ(after.frees - before.frees, 300u + 200u);
}

// A block handed back twice stops where it happens, whether it is still the newest in the cache or
// another block went back in between; without the stop the cache linked it to itself and lent it
// to two owners. Node blocks and rt_alloc's small blocks alike.
struct TwiceCase {
  char const* what;
  bool node;
  bool otherBetween;
};

TEST(NodePoolDeathTest, BlockFreedTwiceStops) {
  TwiceCase const cases[] = {
      {"node: free, free", true, false},
      {"node: free, other, free", true, true},
      {"small block: free, free", false, false},
      {"small block: free, other, free", false, true},
  };
  for (TwiceCase const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          reportFatalMessageOnAbort();
          constexpr size_t bytes = 40;
          void* a = c.node ? rt_alloc_node(bytes) : rt_alloc(bytes);
          void* b = c.node ? rt_alloc_node(bytes) : rt_alloc(bytes);
          auto release = [&](void* p) {
            if (c.node)
              rt_free_node(p, bytes);
            else
              rt_free(p);
          };
          release(a);
          if (c.otherBetween)
            release(b);
          release(a);
          // Reached only when the second free went unnoticed: the same block twice.
          void* x = c.node ? rt_alloc_node(bytes) : rt_alloc(bytes);
          void* y = c.node ? rt_alloc_node(bytes) : rt_alloc(bytes);
          void* z = c.node ? rt_alloc_node(bytes) : rt_alloc(bytes);
          std::fprintf(stderr, "lent %p %p %p\n", x, y, z);
        },
        "fatalMessage=rt_free: a block freed twice");
  }
}

// A block freed on a thread that has ended (straight back to the runs) and freed again is caught
// too, as is a block given back twice across threads.
TEST(NodePoolDeathTest, BlockFreedTwiceAcrossThreadsStops) {
  EXPECT_DEATH(
      {
        reportFatalMessageOnAbort();
        void* a = rt_alloc_node(24);
        std::thread([a] { rt_free_node(a, 24); }).join();
        rt_free_node(a, 24);
      },
      "fatalMessage=rt_free: a block freed twice");
}

// The key that marks a free block is no value a live block holds by itself: a node whose second
// word points at itself (an empty list's sentinel) or holds a copy of a free block's words is
// freed normally.
TEST(NodePool, LiveBlocksThatLookLikeFreeOnesAreFreedNormally) {
  void* freed = rt_alloc_node(32);
  void* copy = rt_alloc_node(32);
  void* self = rt_alloc_node(32);
  rt_free_node(freed, 32);
  std::memcpy(copy, freed, 2 * sizeof(void*));  // a free block's link and key stay readable
  static_cast<void**>(self)[0] = self;
  static_cast<void**>(self)[1] = self;
  AllocProbe probe;
  rt_free_node(copy, 32);
  rt_free_node(self, 32);
  EXPECT_EQ(probe.frees(), 2u);
}

#ifdef ZORV_POOL_POISON
// Sanitizer builds keep the pool and check the size a node is freed with against the bytes it was
// lent with (the same class or not, pooled or a heap block).
TEST(NodePoolDeathTest, FreeWithAnotherSizeStops) {
  struct Case {
    size_t lent, freed;
  } const cases[] = {{40, 48},   {40, 44},   {40, 32},   {40, 64},   {48, 40},   {0, 8},
                     {300, 280}, {300, 400}, {300, 208}, {208, 300}, {2000, 200}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lent << " freed as " << c.freed);
    void* p = rt_alloc_node(c.lent);
    EXPECT_DEATH(
        {
          reportFatalMessageOnAbort();
          rt_free_node(p, c.freed);
        },
        "fatalMessage=rt_free_node: not the size");
    rt_free_node(p, c.lent);
  }
}

// The pool's blocks are known to the address sanitizer: a use after free, and a read past the
// requested size inside the class's block, are reported as for the heap's blocks.
TEST(NodePoolDeathTest, SanitizerSeesUseAfterFreeAndOverreadInPooledBlocks) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<char volatile*>(rt_alloc_node(48));
        rt_free_node(const_cast<char*>(p), 48);
        p[20] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<char volatile*>(rt_alloc(100));
        rt_free(const_cast<char*>(p));
        (void)p[40];
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<char volatile*>(rt_alloc_node(40));
        (void)p[40];
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        // Shrunk within its class: the block's tail is closed again.
        auto* p = static_cast<char volatile*>(rt_alloc(100));
        p = static_cast<char volatile*>(rt_realloc(const_cast<char*>(p), 98));
        p[99] = 1;
      },
      "AddressSanitizer: (use-after-poison|unknown-crash)");
}
#endif

}  // namespace
