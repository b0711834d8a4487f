// The table's id index against std::unordered_map: inserts, finds and removals in long random
// runs, over ids that crowd into few homes (so that removals shift runs across the table's end)
// and over ids of a whole range, with clears and reserves between.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "gui/table/RowIndex.h"
#include "gui/table/TableRow.h"

namespace {

// Rows are only addresses to the index: distinct fake ones, never read.
TableRow* fakeRow(uint32_t n) {
  return reinterpret_cast<TableRow*>(uintptr_t(n + 1) * 64);
}

struct IndexCase {
  const char* what;
  uint32_t idRange;  // ids drawn from [0, idRange), and 0xFFFFFFFF
  uint32_t steps;
};

class RowIndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(RowIndexTest, AgreesWithAHashMap) {
  IndexCase c = GetParam();
  std::mt19937 random(7);
  RowIndex index;
  std::unordered_map<uint32_t, TableRow*> model;
  auto check = [&](uint32_t step) {
    ASSERT_EQ(index.size(), model.size()) << c.what << " step " << step;
    std::vector<TableRow*> seen;
    index.forEach([&seen](TableRow* row) { seen.push_back(row); });
    std::vector<TableRow*> expected;
    for (auto const& [id, row] : model) {
      ASSERT_EQ(index.find(id), row) << c.what << " id " << id << " step " << step;
      expected.push_back(row);
    }
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(seen, expected) << c.what << " step " << step;
  };
  for (uint32_t step = 0; step < c.steps; ++step) {
    uint32_t id = random() % 50 == 0 ? 0xFFFFFFFFu : uint32_t(random() % c.idRange);
    uint32_t action = random() % 100;
    if (action < 55) {
      if (!model.count(id)) {
        index.insert(id, fakeRow(step));
        model[id] = fakeRow(step);
      }
    } else if (action < 95) {
      ASSERT_EQ(index.erase(id), model.erase(id) == 1) << c.what << " id " << id;
    } else if (action < 97) {
      index.reserve(uint32_t(model.size()) + random() % 300);
    } else if (action < 98) {
      index.clear();
      model.clear();
    } else {
      ASSERT_EQ(index.find(id), model.count(id) ? model[id] : nullptr) << c.what;
    }
    if (step % 97 == 0)
      check(step);
  }
  check(c.steps);
}

INSTANTIATE_TEST_SUITE_P(Runs, RowIndexTest,
                         testing::Values(IndexCase{"few ids, crowded runs", 40, 20000},
                                         IndexCase{"a thousand ids", 1000, 40000},
                                         IndexCase{"sparse ids", 1u << 30, 20000}),
                         [](testing::TestParamInfo<IndexCase> const& info) {
                           return std::to_string(info.index);
                         });

TEST(RowIndex, AnEmptyIndexFindsAndRemovesNothing) {
  RowIndex index;
  EXPECT_EQ(index.find(0), nullptr);
  EXPECT_EQ(index.find(0xFFFFFFFFu), nullptr);
  EXPECT_FALSE(index.erase(5));
  EXPECT_TRUE(index.empty());
  index.insert(5, fakeRow(1));
  index.clear();
  EXPECT_EQ(index.find(5), nullptr);
  EXPECT_TRUE(index.empty());
}

}  // namespace
