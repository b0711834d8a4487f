// The id allocator: first ids, freeing and merging, wrap of the position, exhaustion, and the
// texts it dies with. A std::set model checks a long random run.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageIds.h"

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Copies the free ranges, both ends inclusive, in the order the allocator visits them, so that
// tests can compare the whole free list at once and see whether neighbours were merged.
Ranges rangesOf(Allocator const& a) {
  Ranges r;
  a.forEachRange([&](uint32_t s, uint32_t e) { r.push_back({s, e}); });
  return r;
}

TEST(Allocator, FirstIdsFreeingAndMerging) {
  Allocator a(firstPrivateMessageId, lastPrivateMessageId);
  EXPECT_EQ(a.freeCount(), 16364u);
  EXPECT_EQ(a.alloc(), 0x8014u);
  EXPECT_EQ(a.alloc(), 0x8015u);
  EXPECT_EQ(a.alloc(), 0x8016u);

  a.free(0x8016);
  // The search goes on from the last id handed out, so the freed 0x8016 is not reused at once.
  EXPECT_EQ(a.alloc(), 0x8017u);
  EXPECT_FALSE(a.isInUse(0x8016));
  EXPECT_TRUE(a.isInUse(0x8017));
  a.free(0x8017);
  // Freeing 0x8017 closes the gap between the lone 0x8016 and the range from 0x8018, which leaves
  // a single range.
  EXPECT_EQ(rangesOf(a), (Ranges{{0x8016, 0xBFFF}}));

  a.free(0x8014);
  a.free(0x8015);
  EXPECT_EQ(rangesOf(a), (Ranges{{0x8014, 0xBFFF}}));
  EXPECT_EQ(a.freeCount(), 16364u);
}

TEST(Allocator, FreedIdsComeBackAfterTheWrap) {
  Allocator a(10, 15);
  for (uint32_t want = 10; want <= 13; ++want)
    EXPECT_EQ(a.alloc(), want);
  a.free(11);
  a.free(10);  // merges with 11
  EXPECT_EQ(rangesOf(a), (Ranges{{10, 11}, {14, 15}}));
  EXPECT_EQ(a.alloc(), 14u);
  EXPECT_EQ(a.alloc(), 15u);
  EXPECT_EQ(a.alloc(), 10u);
  EXPECT_EQ(a.alloc(), 11u);
  EXPECT_EQ(a.freeCount(), 0u);
  a.free(13);
  EXPECT_EQ(a.alloc(), 13u);
}

TEST(Allocator, AgreesWithASetModel) {
  Allocator a(100, 163);
  std::set<uint32_t> used;
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    // An empty set forces an alloc and a full one forces a free, because alloc with nothing left
    // ends the program and there would be no id to free.
    bool doAlloc = used.empty() || (used.size() < 64 && rng() % 2);
    if (doAlloc) {
      uint32_t id = a.alloc();
      ASSERT_TRUE(id >= 100 && id <= 163);
      ASSERT_TRUE(used.insert(id).second) << "handed out twice: " << id;
    } else {
      auto it = used.begin();
      std::advance(it, rng() % used.size());
      a.free(*it);
      used.erase(it);
    }
    ASSERT_EQ(a.freeCount(), 64 - used.size());
    // Free ranges never touch or overlap and cover exactly the free ids.
    Ranges r = rangesOf(a);
    uint32_t covered = 0;
    for (size_t i = 0; i < r.size(); ++i) {
      ASSERT_LE(r[i].first, r[i].second);
      if (i) {
        // Strictly more than end + 1, because adjacent ranges must have been merged: 100-101
        // followed by 102-105 has to be stored as 100-105.
        ASSERT_GT(r[i].first, r[i - 1].second + 1);
      }
      covered += r[i].second - r[i].first + 1;
    }
    ASSERT_EQ(covered, a.freeCount());
    for (uint32_t id = 100; id <= 163; ++id)
      ASSERT_EQ(a.isInUse(id), used.count(id) == 1);
  }
}

// Each statement runs in a child process, so its death does not stop the test. The texts carry the
// bounds and the free count as (start-end:count).
TEST(AllocatorDeathTest, BrokenInvariantsEndTheProgram) {
  EXPECT_DEATH({ Allocator a(5, 4); }, "Allocator 0x[0-9a-f]+\\(5-4:0\\): start beyond end");
  EXPECT_DEATH(
      {
        Allocator a(1, 2);
        (void)a.alloc();
        (void)a.alloc();
        (void)a.alloc();
      },
      "\\(1-2:0\\): no free ids");
  EXPECT_DEATH(
      {
        Allocator a(1, 2);
        a.free(3);
      },
      "\\(1-2:2\\): free out of bounds id 3");
  // One of nine ids is taken, hence the count 8, and 5 is still free when it is freed.
  EXPECT_DEATH(
      {
        Allocator a(1, 9);
        (void)a.alloc();
        a.free(5);
      },
      "\\(1-9:8\\): free already free id 5");
}

}  // namespace
