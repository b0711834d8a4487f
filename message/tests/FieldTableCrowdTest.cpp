// Field tables fed keys that share a few homes (as a peer may choose them) keep the slot layout of
// plain linear probing, checked slot by slot against a reference after every operation; and a
// record of such fields parses and flattens back to its own bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "message/Message.h"
#include "message/tests/FieldTableReference.h"

using namespace ob;

namespace {

enum class Keys { Ordinary, Multiples, SameHome };

struct RunCase {
  char const* name;
  Keys keys;
  uint32_t ops;
  uint32_t erasePercent;    // of operations after the first third
  uint32_t reshapePercent;  // copies, adopted and prepared layouts
};

// Multiples of 11 << k for a few k share home 0 at every capacity up to 11 << k; SameHome keys
// share a home at the capacity the table has now, and so at every smaller one.
uint32_t nextKey(Keys keys, std::mt19937& rng, uint32_t capacity) {
  switch (keys) {
    case Keys::Ordinary:
      return rng() % 40000;
    case Keys::Multiples: {
      static constexpr uint32_t shifts[] = {0, 3, 7, 12};
      uint32_t step = 11u << shifts[rng() % 4];
      return step * (rng() % (0xFFFF0000u / step)) + rng() % 3;
    }
    case Keys::SameHome: {
      uint32_t home = rng() % 4;
      return home + capacity * (rng() % (0xFFFF0000u / capacity));
    }
  }
  return 0;
}

TEST(FieldTableCrowdTest, SlotLayoutMatchesPlainProbingAfterEveryOperation) {
  static RunCase const cases[] = {
      {"ordinary keys", Keys::Ordinary, 6000, 0, 0},
      {"multiples of 11 << k", Keys::Multiples, 5000, 0, 0},
      {"keys sharing a home", Keys::SameHome, 5000, 0, 0},
      {"ordinary keys with erasures", Keys::Ordinary, 6000, 30, 1},
      {"multiples with erasures", Keys::Multiples, 5000, 25, 1},
      {"shared homes with erasures and copies", Keys::SameHome, 5000, 20, 2},
      {"shared homes with copies", Keys::SameHome, 5000, 0, 2},
  };
  for (RunCase const& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(17);
    test::FieldTableRun run;
    std::vector<uint32_t> inserted;
    for (uint32_t op = 0; op < c.ops; ++op) {
      uint32_t roll = rng() % 100;
      bool ok;
      if (roll < c.reshapePercent) {
        switch (rng() % 4) {
          case 0:
            ok = run.copy();
            break;
          case 1:
            ok = run.adopt(0);
            break;
          case 2:
            ok = run.adopt(rng() % 3000);
            break;
          default:
            ok = run.prepare(rng() % 300);
            break;
        }
      } else if (op > c.ops / 3 && roll < c.reshapePercent + c.erasePercent && !inserted.empty()) {
        ok = run.erase(inserted[rng() % inserted.size()]);
      } else if (roll < 70 || inserted.empty()) {
        uint32_t key = nextKey(c.keys, rng, run.capacity());
        inserted.push_back(key);
        ok = run.insert(key, rng());
      } else if (roll < 85) {
        ok = run.find(inserted[rng() % inserted.size()]);
      } else {
        ok = run.find(nextKey(c.keys, rng, run.capacity()));
      }
      ASSERT_TRUE(ok) << "operation " << op << ": " << run.why();
    }
  }
}

// A table that starts from a prepared first array and lent storage (as a parsed body does) and is
// then crowded: the lent arrays and the side index must not disturb each other.
TEST(FieldTableCrowdTest, PreparedTableOnLentStorageTakesCrowdedKeys) {
  test::FieldTableRun run;
  ASSERT_TRUE(run.insert(5, 1));
  ASSERT_TRUE(run.prepare(3000));
  std::mt19937 rng(3);
  for (uint32_t i = 0; i < 3000; ++i)
    ASSERT_TRUE(run.insert(nextKey(Keys::SameHome, rng, run.capacity()), i)) << i << ": " << run.why();
  for (uint32_t i = 0; i < 500; ++i)
    ASSERT_TRUE(run.find(nextKey(Keys::SameHome, rng, run.capacity()))) << run.why();
  ASSERT_TRUE(run.adopt(2000)) << run.why();
  for (uint32_t i = 0; i < 2000; ++i)
    ASSERT_TRUE(run.insert(nextKey(Keys::SameHome, rng, run.capacity()), i)) << i << ": " << run.why();
}

// Inserts and erasures of fresh keys at a steady count: the array fills up with tombstones until
// no slot is EMPTY, and every insert then lands on the first DELETED slot after its home.
TEST(FieldTableCrowdTest, ChurnThatUsesUpEveryEmptySlotKeepsTheLayout) {
  for (Keys keys : {Keys::Ordinary, Keys::SameHome}) {
    test::FieldTableRun run;
    std::mt19937 rng(29);
    std::vector<uint32_t> live;
    for (uint32_t op = 0; op < 8000; ++op) {
      if (live.size() < 90 || rng() % 2) {
        uint32_t key = nextKey(keys, rng, run.capacity());
        live.push_back(key);
        ASSERT_TRUE(run.insert(key, op)) << op << ": " << run.why();
      } else {
        size_t at = rng() % live.size();
        ASSERT_TRUE(run.erase(live[at])) << op << ": " << run.why();
        live[at] = live.back();
        live.pop_back();
      }
      if (op % 7 == 0) {
        ASSERT_TRUE(run.find(live[rng() % live.size()])) << op << ": " << run.why();
      }
      if (op % 1000 == 999) {
        ASSERT_TRUE(run.copy()) << run.why();
      }
    }
  }
}

// 12,000 u32 fields whose keys agree modulo 11 << 11 (and so modulo every capacity the table
// passes through) fall on four neighbouring homes.
message crowdedRecord(uint32_t fields) {
  constexpr uint32_t span = 11u << 11;
  message m;
  uint32_t made = 0;
  for (uint32_t home = 0; made < fields; ++home)
    for (uint32_t key = span * ((KIND_U32 + span - 1) / span) + home;
         key <= (KIND_U32 | 0xFFFFFF) && made < fields; key += span, ++made)
      m.set<U32>(key & 0xFFFFFF, made * 2654435761u);
  return m;
}

TEST(FieldTableCrowdTest, CrowdedRecordParsesAndFlattensToItsOwnBytes) {
  constexpr uint32_t fields = 12000;
  message made = crowdedRecord(fields);
  ASSERT_EQ(made.fieldCount(), fields);
  bytes flat = made.flatten();
  message parsed;
  ASSERT_TRUE(parsed.parse(flat.data(), uint32_t(flat.size())));
  EXPECT_EQ(parsed.fieldCount(), fields);
  EXPECT_TRUE(parsed == made);
  EXPECT_EQ(parsed.flatten(), flat);
  message copy = parsed;
  copy.set<U32>(0x123456, 7);  // a copy, made on write, with its own side index
  EXPECT_EQ(copy.get<U32>(0x123456), 7u);
  EXPECT_TRUE(copy.erase<U32>(0x123456));
  EXPECT_TRUE(copy == made);
  EXPECT_EQ(copy.flatten(), flat);
}

}  // namespace
