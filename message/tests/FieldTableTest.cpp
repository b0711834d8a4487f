// The field table's slot layout (and so the wire order of u32 fields and bools) against a plain
// model of the probing rule that divides by the capacity, over keys of every bit pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "message/FieldTable.h"

using namespace ob;

namespace {

// The rule written the obvious way: home slot key % capacity, linear probing, growth before the
// load passes capacity / 2 + capacity / 16, re-insertion in old slot order.
struct ModelTable {
  std::vector<FieldTable::Entry> slots = std::vector<FieldTable::Entry>(11, {FieldTable::EMPTY, 0});
  uint32_t count = 0;

  void grow() {
    std::vector<FieldTable::Entry> old = slots;
    slots.assign(old.size() * 2, {FieldTable::EMPTY, 0});
    for (auto const& e : old) {
      if (!FieldTable::isLive(e.key))
        continue;
      size_t j = e.key % slots.size();
      while (slots[j].key != FieldTable::EMPTY)
        j = (j + 1) % slots.size();
      slots[j] = e;
    }
  }
  void set(uint32_t key, uint32_t value) {
    size_t cap = slots.size();
    if (count + 1 > cap / 2 + cap / 16)
      grow();
    cap = slots.size();
    size_t start = key % cap, i = start;
    long firstDeleted = -1;
    do {
      if (slots[i].key == key) {
        slots[i].value = value;
        return;
      }
      if (slots[i].key == FieldTable::EMPTY)
        break;
      if (slots[i].key == FieldTable::DELETED && firstDeleted < 0)
        firstDeleted = long(i);
      i = (i + 1) % cap;
    } while (i != start);
    size_t at = firstDeleted >= 0 ? size_t(firstDeleted) : i;
    slots[at] = {key, value};
    ++count;
  }
  void erase(uint32_t key) {
    size_t cap = slots.size(), start = key % cap, i = start;
    do {
      if (slots[i].key == key) {
        slots[i].key = FieldTable::DELETED;
        --count;
        return;
      }
      if (slots[i].key == FieldTable::EMPTY)
        return;
      i = (i + 1) % cap;
    } while (i != start);
  }
};

void expectSameSlots(FieldTable const& t, ModelTable const& m, char const* what) {
  ASSERT_EQ(size_t(t.end() - t.begin()), m.slots.size()) << what;
  for (size_t i = 0; i < m.slots.size(); ++i) {
    EXPECT_EQ(t.begin()[i].key, m.slots[i].key) << what << " slot " << i;
    EXPECT_EQ(t.begin()[i].value, m.slots[i].value) << what << " slot " << i;
  }
  EXPECT_EQ(t.count(), m.count) << what;
}

}  // namespace

TEST(FieldTable, SlotLayoutFollowsTheRemainderByTheCapacityAtEveryGrowthStep) {
  std::mt19937 rng(37);
  struct Keys {
    char const* what;
    uint32_t mask;
    uint32_t base;
  };
  // Small ids, storage keys with kind bits, and keys up to the largest live key.
  for (Keys k : {Keys{"small", 0xFFF, 0}, Keys{"u32 keys", 0x07FFFFFF, 0x08000000},
                 Keys{"any live key", 0xFFFFFFFF, 0}}) {
    FieldTable t;
    ModelTable m;
    std::vector<uint32_t> used;
    for (int i = 0; i < 3000; ++i) {
      uint32_t key = (k.base | (rng() & k.mask));
      if (!FieldTable::isLive(key))
        continue;
      if (!used.empty() && rng() % 5 == 0) {
        uint32_t gone = used[rng() % used.size()];
        t.erase(gone);
        m.erase(gone);
      } else if (!used.empty() && rng() % 4 == 0) {
        uint32_t again = used[rng() % used.size()];
        t.findOrCreate(again) = uint32_t(i);
        m.set(again, uint32_t(i));
      } else {
        used.push_back(key);
        t.findOrCreate(key) = uint32_t(i);
        m.set(key, uint32_t(i));
      }
    }
    EXPECT_GE(t.capacity(), 11u << 8) << k.what;
    expectSameSlots(t, m, k.what);
    for (uint32_t key : used) {
      uint32_t const* v = t.find(key);
      size_t cap = m.slots.size(), i = key % cap;
      while (m.slots[i].key != key && m.slots[i].key != FieldTable::EMPTY)
        i = (i + 1) % cap;
      if (m.slots[i].key == key)
        ASSERT_TRUE(v && *v == m.slots[i].value) << k.what;
      else
        EXPECT_EQ(v, nullptr) << k.what;
    }
  }
}
