// The runs behind the node block caches: every class cut into separate aligned blocks across run
// boundaries, blocks going back in any order and out again lowest address first, a block given
// twice or as one of another class, and a structure built after a large teardown lying packed.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "runtime/Alloc.h"
#include "runtime/AllocPool.h"
#include "runtime/FatalTesting.h"

namespace {

using alloc_pool::blockSize;
using alloc_pool::Chain;
using alloc_pool::classCount;
using alloc_pool::FreeBlock;

constexpr uintptr_t runBytes = uintptr_t(1) << 20;

std::vector<FreeBlock*> take(unsigned cls, unsigned wanted) {
  Chain c = alloc_pool::runsTake(cls, wanted);
  std::vector<FreeBlock*> out;
  for (FreeBlock* b = c.head; b; b = b->next) {
    // The runs open only a block's link and key to the sanitizer; these blocks are the test's.
    ASAN_UNPOISON_MEMORY_REGION(b, blockSize(cls));
    out.push_back(b);
  }
  EXPECT_EQ(out.size(), size_t(c.count));
  return out;
}

// Links the blocks in the given order and hands them back in one call.
void give(unsigned cls, std::vector<FreeBlock*> const& blocks) {
  if (blocks.empty())
    return;
  for (size_t i = 0; i + 1 < blocks.size(); ++i)
    blocks[i]->next = blocks[i + 1];
  blocks.back()->next = nullptr;
  alloc_pool::runsGive(cls, blocks.front());
}

bool sameRun(void const* a, void const* b) {
  return (reinterpret_cast<uintptr_t>(a) & ~(runBytes - 1)) ==
         (reinterpret_cast<uintptr_t>(b) & ~(runBytes - 1));
}

// Enough blocks of every class to fill more than one run: each block lies on its own, aligned,
// in ascending order within its run; written full, none disturbs another. Handed back shuffled,
// in small and large chains, every block finds its bit from its address alone. Once all of a
// class's runs exist, a take answers the lowest free blocks in ascending order, and the same
// blocks again after they are given back.
TEST(AllocRuns, EveryClassCrossesRunsAndComesBackLowestFirst) {
  std::mt19937 random(7);
  for (unsigned cls = 0; cls < classCount; ++cls) {
    SCOPED_TRACE(cls);
    size_t size = blockSize(cls);
    auto wanted = unsigned(runBytes / size + 100);
    std::vector<FreeBlock*> first = take(cls, wanted);
    ASSERT_EQ(first.size(), size_t(wanted));
    std::set<uintptr_t> runs;
    for (size_t i = 0; i < first.size(); ++i) {
      auto at = reinterpret_cast<uintptr_t>(first[i]);
      EXPECT_EQ(at % 16, 0u);
      if (i && sameRun(first[i], first[i - 1])) {
        ASSERT_GE(at, reinterpret_cast<uintptr_t>(first[i - 1]) + size);
      }
      runs.insert(at & ~(runBytes - 1));
      ASSERT_TRUE(sameRun(first[i], reinterpret_cast<char*>(first[i]) + size - 1))
          << "a block across a run's end";
    }
    EXPECT_GE(runs.size(), 2u);
    for (size_t i = 0; i < first.size(); ++i)
      std::memset(first[i], int(i & 0xFF), size);
    for (size_t i = 0; i < first.size(); ++i)
      for (size_t k = 0; k < size; k += 7)
        ASSERT_EQ(reinterpret_cast<unsigned char*>(first[i])[k], i & 0xFF);

    std::vector<FreeBlock*> shuffled = first;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    size_t half = shuffled.size() / 2;
    for (size_t i = 0; i < half; i += 3)
      give(cls, std::vector<FreeBlock*>(shuffled.begin() + i, shuffled.begin() + std::min(i + 3, half)));
    give(cls, std::vector<FreeBlock*>(shuffled.begin() + half, shuffled.end()));

    std::vector<FreeBlock*> again = take(cls, wanted);
    ASSERT_EQ(again.size(), size_t(wanted));
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
    EXPECT_LE(again.front(), *std::min_element(first.begin(), first.end()));
    std::shuffle(again.begin(), again.end(), random);
    give(cls, again);
    std::vector<FreeBlock*> third = take(cls, wanted);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(third, again);
    give(cls, third);
  }
}

// A block given back while its bit says it is already free is the fatal stop, not a block
// handed out twice later.
TEST(AllocRunsDeathTest, BlockGivenTwiceStops) {
  std::vector<FreeBlock*> blocks = take(1, 3);
  ASSERT_EQ(blocks.size(), 3u);
  give(1, {blocks[1]});
  EXPECT_DEATH(
      {
        reportFatalMessageOnAbort();
        give(1, {blocks[0], blocks[1], blocks[2]});
      },
      "fatalMessage=rt_free: a block freed twice");
  give(1, {blocks[0], blocks[2]});
}

// A block handed back as one of another class (a node freed with the wrong size) stops too.
TEST(AllocRunsDeathTest, BlockOfAnotherClassStops) {
  std::vector<FreeBlock*> blocks = take(2, 1);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_DEATH(
      {
        reportFatalMessageOnAbort();
        give(3, blocks);
      },
      "fatalMessage=rt_free_node: not the size");
  give(2, blocks);
}

// A large structure torn down in another order than it was built, then a small one built: apart
// from the blocks the thread's cache still holds, the small one lies in the lowest runs, not
// spread over all the memory the large one had.
TEST(AllocRuns, StructureBuiltAfterATeardownLiesPacked) {
  constexpr size_t bytes = 32, large = 200000, small = 20000;
  std::vector<void*> blocks(large);
  for (void*& p : blocks)
    p = rt_alloc_node(bytes);
  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  for (void* p : blocks) {
    lowest = std::min(lowest, reinterpret_cast<uintptr_t>(p));
    highest = std::max(highest, reinterpret_cast<uintptr_t>(p));
  }
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
  for (void* p : blocks)
    rt_free_node(p, bytes);

  std::vector<void*> rebuilt(small);
  for (void*& p : rebuilt)
    p = rt_alloc_node(bytes);
  std::set<uintptr_t> runs;
  for (size_t i = 2 * alloc_pool::batchSize; i < small; ++i) {
    auto at = reinterpret_cast<uintptr_t>(rebuilt[i]);
    runs.insert(at & ~(runBytes - 1));
    EXPECT_GE(at, lowest);
    EXPECT_LE(at, highest);
  }
  // 20,000 blocks of 32 bytes fill most of one run: they may start in the run before.
  EXPECT_LE(runs.size(), 2u);
  for (void* p : rebuilt)
    rt_free_node(p, bytes);
}

}  // namespace
