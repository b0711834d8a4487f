// The flat id table against std::map: random inserts, updates, erases, clears and reservations
// over ids that
// collide in runs (close ids, steps of the table's size, 0 and 0xFFFFFFFF), checked after every
// step, so that a removal that breaks a probe run shows at once.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "gui/enum/IdTable.h"

namespace {

TEST(IdTableTest, AgreesWithAnOrderedMapThroughRandomChanges) {
  struct Case {
    char const* what;
    uint32_t base;
    uint32_t step;
    uint32_t spread;
  };
  Case const cases[] = {
      {"close ids", 1000, 1, 64},
      {"steps of a table size", 0, 1024, 48},
      {"around the top", 0xFFFFFFFFu - 40, 1, 41},
      {"sparse", 7, 2654435761u, 200},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(42);
    IdTable table;
    std::map<uint32_t, uint32_t> reference;
    for (int step = 0; step < 20000; ++step) {
      uint32_t id = c.base + (random() % c.spread) * c.step;
      uint32_t action = random() % 100;
      if (action < 50) {
        uint32_t value = random();
        table[id] = value;
        reference[id] = value;
      } else if (action < 95) {
        EXPECT_EQ(table.erase(id), reference.erase(id) == 1);
      } else if (action == 99) {
        table.clear();
        reference.clear();
      } else if (action == 98) {
        // Room made ahead, smaller or larger than what is held, keeps every id.
        table.reserve(random() % (4 * c.spread));
      } else {
        ++table[id];
        ++reference[id];
      }
      ASSERT_EQ(table.size(), reference.size()) << step;
      if (step % 97 == 0 || action >= 50) {
        for (uint32_t k = 0; k < c.spread; ++k) {
          uint32_t probe = c.base + k * c.step;
          auto found = reference.find(probe);
          uint32_t* got = table.find(probe);
          ASSERT_EQ(got != nullptr, found != reference.end()) << "step " << step << " id " << probe;
          if (got) {
            ASSERT_EQ(*got, found->second);
          }
        }
      }
    }
  }
}

}  // namespace
