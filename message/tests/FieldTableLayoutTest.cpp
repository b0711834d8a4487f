// A table given another's finished layout holds the same slots, finds every key, and grows on
// later inserts exactly as the table it was copied from: the wire order stays the inserts' own.
#include <gtest/gtest.h>

#include <cstring>

#include "message/FieldTable.h"
#include "runtime/Alloc.h"
#include "runtime/Vector.h"

using ob::FieldTable;

namespace {

bool sameSlots(FieldTable const& a, FieldTable const& b) {
  if (a.count() != b.count() || a.capacity() != b.capacity() ||
      (a.end() - a.begin()) != (b.end() - b.begin()))
    return false;
  for (FieldTable::Entry const *x = a.begin(), *y = b.begin(); x != a.end(); ++x, ++y)
    if (x->key != y->key || x->value != y->value)
      return false;
  return true;
}

struct KeyRun {
  char const* name;
  uint32_t count;
  uint32_t first;
  uint32_t step;  // keys first, first + step, ...: steps of the capacity collide
};

TEST(FieldTableLayout, AnAdoptedLayoutIsTheSameTableAndGrowsAlike) {
  KeyRun const runs[] = {
      {"one key", 1, 0x10100001, 1},           {"first growth", 6, 0x10100001, 1},
      {"second growth", 13, 0x10101F40, 1},    {"colliding keys", 12, 0x10100000, 11},
      {"wrapping probes", 20, 0x101000FF, 22}, {"many", 40, 0x10200000, 3},
  };
  for (KeyRun const& run : runs) {
    FieldTable source;
    for (uint32_t i = 0; i < run.count; ++i)
      source.findOrCreate(run.first + i * run.step) = 0;
    uint32_t capacity = uint32_t(source.end() - source.begin());
    for (bool lent : {false, true}) {
      for (bool heldKeys : {false, true}) {
        FieldTable copy;
        vector<FieldTable::Entry> storage(FieldTable::storageFor(run.count + 40), FieldTable::Entry{0, 0});
        if (lent)
          copy.lendStorage(storage.data(), storage.size());
        if (heldKeys)  // whatever the table held before is dropped
          copy.findOrCreate(7) = 7;
        AllocProbe probe;
        FieldTable::Entry* slots = copy.adoptLayout(source.begin(), capacity, source.count());
        EXPECT_EQ(probe.allocs(), lent ? 0u : 1u) << run.name;
        // Values set by slot are found by key.
        for (uint32_t i = 0; i < capacity; ++i)
          if (FieldTable::isLive(slots[i].key))
            slots[i].value = slots[i].key ^ 0x5A5A;
        for (uint32_t i = 0; i < run.count; ++i) {
          uint32_t key = run.first + i * run.step;
          *source.find(key) = key ^ 0x5A5A;  // findOrCreate may grow a full table
          ASSERT_NE(copy.find(key), nullptr) << run.name;
          EXPECT_EQ(*copy.find(key), key ^ 0x5A5A) << run.name;
        }
        EXPECT_EQ(copy.find(7), nullptr) << run.name;
        EXPECT_TRUE(sameSlots(source, copy)) << run.name;
        // Further inserts and erases go on as in the source, through every later growth step.
        FieldTable again;
        for (uint32_t i = 0; i < run.count; ++i)
          again.findOrCreate(run.first + i * run.step) = (run.first + i * run.step) ^ 0x5A5A;
        for (uint32_t i = 0; i < 40; ++i) {
          again.findOrCreate(0x10300000 + i * 5) = i;
          copy.findOrCreate(0x10300000 + i * 5) = i;
          if (i % 7 == 3) {
            EXPECT_TRUE(again.erase(run.first));
            EXPECT_TRUE(copy.erase(run.first));
            again.findOrCreate(run.first) = 1;
            copy.findOrCreate(run.first) = 1;
          }
        }
        EXPECT_TRUE(sameSlots(again, copy)) << run.name << (lent ? " lent" : "") << (heldKeys ? " held" : "");
      }
    }
  }
}

}  // namespace
