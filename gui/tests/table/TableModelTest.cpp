// The table's model: the order of rows (sort keys, ties, strict ordering, trees, parents that come
// late or close cycles), changes from the enumeration against the displayed ids, expansion, and
// the saved layout with settings that arrive before the rows.
#include <algorithm>

#include "TableTesting.h"

namespace tabletest {
namespace {

constexpr uint32_t none = BaseObject::noId;

struct Entry {
  uint32_t id;
  const char* name;
  uint32_t count;
  uint32_t parent;
};

struct OrderCase {
  const char* what;
  std::vector<Entry> entries;  // in the enumeration's order
  std::vector<uint32_t> sortPairs;
  bool strict;
  std::vector<uint32_t> expected;
};

class TableOrderTest : public TableFixture, public testing::WithParamInterface<OrderCase> {};

TEST_P(TableOrderTest, DisplaysRowsInTheirTotalOrder) {
  OrderCase const& c = GetParam();
  addColumns();
  for (Entry const& e : c.entries)
    objects_->add(e.id, e.name, e.count, e.parent);
  if (!c.sortPairs.empty())
    table_->setSortOrder(vector<uint32_t>(c.sortPairs.data(), c.sortPairs.data() + c.sortPairs.size()));
  table_->setStrictOrder(c.strict);
  show();
  EXPECT_EQ(ids(), c.expected) << c.what;
  // The same rows told one by one after the first paint end in the same order.
  objects_->clear();
  objects_->reset();
  paint();
  for (Entry const& e : c.entries)
    objects_->add(e.id, e.name, e.count, e.parent);
  EXPECT_EQ(ids(), c.expected) << c.what << " (added one by one)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableOrderTest,
    testing::Values(
        OrderCase{"by the first titled column",
                  {{1, "b", 0, none}, {2, "a", 0, none}, {3, "c", 0, none}},
                  {},
                  false,
                  {2, 1, 3}},
        OrderCase{"descending",
                  {{1, "b", 0, none}, {2, "a", 0, none}, {3, "c", 0, none}},
                  {0, 0},
                  false,
                  {3, 1, 2}},
        OrderCase{"ties by id",
                  {{3, "x", 0, none}, {1, "x", 0, none}, {2, "x", 0, none}},
                  {0, 1},
                  false,
                  {1, 2, 3}},
        OrderCase{"ties reversed by a descending key",
                  {{3, "x", 0, none}, {1, "x", 0, none}, {2, "x", 0, none}},
                  {0, 0},
                  false,
                  {3, 2, 1}},
        OrderCase{"second key",
                  {{1, "b", 5, none}, {2, "a", 5, none}, {3, "c", 1, none}},
                  {1, 1, 0, 1},
                  false,
                  {3, 2, 1}},
        OrderCase{"pairs naming no column are skipped",
                  {{1, "b", 5, none}, {2, "a", 1, none}},
                  {9, 1, 1, 1},
                  false,
                  {2, 1}},
        OrderCase{"no valid pair: first column descending",
                  {{1, "b", 5, none}, {2, "a", 1, none}},
                  {9, 1},
                  false,
                  {1, 2}},
        OrderCase{"children under their parent, sorted among themselves",
                  {{1, "m", 0, none}, {2, "z", 0, 1}, {3, "a", 0, 1}, {4, "b", 0, none}},
                  {},
                  false,
                  {4, 1, 3, 2}},
        OrderCase{"grandchildren",
                  {{1, "p", 0, none}, {2, "c", 0, 1}, {3, "g", 0, 2}, {4, "a", 0, none}},
                  {},
                  false,
                  {4, 1, 2, 3}},
        OrderCase{"a child before its parent",
                  {{5, "kid", 0, 9}, {7, "a", 0, none}, {9, "parent", 0, none}},
                  {},
                  false,
                  {7, 9, 5}},
        OrderCase{"a cycle leaves one row top-level", {{1, "a", 0, 2}, {2, "b", 0, 1}}, {}, false, {1, 2}},
        OrderCase{"a parent naming itself", {{1, "a", 0, 1}, {2, "b", 0, none}}, {}, false, {1, 2}},
        // Rows that come in their order already are kept as they are; those nearly in it are
        // sorted whole.
        OrderCase{"already in order",
                  {{2, "a", 0, none}, {1, "b", 0, none}, {3, "c", 0, none}},
                  {},
                  false,
                  {2, 1, 3}},
        OrderCase{"already in descending order, ties by id reversed",
                  {{4, "y", 0, none}, {3, "x", 0, none}, {2, "x", 0, none}, {1, "w", 0, none}},
                  {0, 0},
                  false,
                  {4, 3, 2, 1}},
        OrderCase{"in order but for a tie by id",
                  {{1, "a", 0, none}, {3, "b", 0, none}, {2, "b", 0, none}},
                  {},
                  false,
                  {1, 2, 3}},
        OrderCase{"in order but for the last pair",
                  {{2, "a", 0, none}, {1, "b", 0, none}, {3, "d", 0, none}, {4, "c", 0, none}},
                  {},
                  false,
                  {2, 1, 4, 3}},
        OrderCase{"strict: the enumeration's order",
                  {{3, "c", 0, none}, {1, "a", 0, none}, {2, "b", 0, none}},
                  {},
                  true,
                  {3, 1, 2}},
        OrderCase{"strict with children",
                  {{3, "c", 0, 2}, {1, "a", 0, none}, {2, "b", 0, none}},
                  {},
                  true,
                  {1, 2, 3}}),
    [](testing::TestParamInfo<OrderCase> const& info) { return "case" + std::to_string(info.index); });

class TableModelTest : public TableFixture {};

// A whole re-sort, which compares the fields of field columns directly, and the row order used
// for single rows agree: over rows with many ties, for field and other keys in both directions,
// each shown row orders before the next, also after flips and moved rows.
TEST_F(TableModelTest, ReSortsAgreeWithTheRowOrder) {
  addColumns();
  table_->addColumn(
      createJoinedColumn(createIntegerColumn(countField(), 10), createTextColumn(nameField()), "/"), "Both",
      60, true);
  for (uint32_t i = 0; i < 200; ++i)
    objects_->add(1 + (i * 37) % 200, std::string(1, char('a' + (i * 7) % 5)), (i * 11) % 4);
  show();
  auto inOrder = [this](std::string const& what) {
    for (int i = 0; i + 1 < table_->displayedCount(); ++i)
      ASSERT_TRUE(table_->less(table_->displayedAt(i), table_->displayedAt(i + 1)))
          << what << ": rows " << i << " and " << i + 1;
  };
  std::vector<std::vector<uint32_t>> orders = {{0, 1}, {0, 0},       {1, 1, 0, 0}, {1, 0, 0, 1}, {2, 1},
                                               {2, 0}, {0, 1, 2, 0}, {2, 1, 1, 0}, {0, 0}};
  for (auto const& pairs : orders) {
    table_->setSortOrder(vector<uint32_t>(pairs.data(), pairs.data() + pairs.size()));
    std::string what = "order";
    for (uint32_t v : pairs)
      what += " " + std::to_string(v);
    inOrder(what);
    EXPECT_EQ(table_->displayedCount(), 200) << what;
  }
  for (uint32_t id : {5u, 77u, 150u, 3u}) {
    objects_->row(id)->setName(string("c"));
    objects_->row(id)->count = id % 3;
    objects_->change(id);
    inOrder("after moving " + std::to_string(id));
  }
}

// Whole sorts over texts and numbers that are hard to order by a short key (equal starts longer
// than 16 bytes, bytes above 0x7F that order as negative, embedded NULs, empty cells, ties, the
// ends of the number ranges), against a sort written here: by signed bytes with the shorter text
// first, numbers unsigned, as signed 32-bit values and as host-order addresses, ties by id
// (reversed when the last key descends). Each order is checked after a re-sort from the order
// shown before and after a reload.
TEST_F(TableModelTest, WholeSortsOrderTextsAndNumbersExactly) {
  addColumns();
  table_->addColumn(createSignedColumn(countField()), "Signed", 60, true);
  table_->addColumn(createIpAddressColumn(memberAccess<&Row::address>()), "Address", 60, true);
  std::vector<std::string> const names = {"",
                                          "a",
                                          "ab",
                                          std::string("ab\0", 3),
                                          "ab\x80",
                                          "ab\xff",
                                          "ab\x7f",
                                          "\xc3\xa9",
                                          "host-10",
                                          "host-9",
                                          "0123456789abcdef",
                                          "0123456789abcdefA",
                                          "0123456789abcdef\x80",
                                          "0123456789abcdeA",
                                          "B"};
  std::vector<uint32_t> const counts = {0, 1, 7, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 7};
  std::vector<uint32_t> const addresses = {0x0100000A, 0x0A000001, 0x0001000A, 0, 0xFFFFFFFF};
  struct Expected {
    uint32_t id;
    std::string name;
    uint32_t count;
    uint32_t address;
  };
  std::vector<Expected> rows;
  for (uint32_t i = 0; i < 60; ++i) {
    Expected r{1 + (i * 37) % 60, names[(i * 7) % names.size()], counts[i % counts.size()],
               addresses[(i * 3) % addresses.size()]};
    Row* row = objects_->add(r.id, "");
    row->setName(string(r.name.data(), unsigned(r.name.size())));
    row->count = r.count;
    row->address = r.address;
    rows.push_back(r);
  }
  auto textOrder = [](std::string const& a, std::string const& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<signed char>(x) < static_cast<signed char>(y);
    });
  };
  auto hostOrder = [](uint32_t networkOrder) {
    uint8_t const* b = reinterpret_cast<uint8_t const*>(&networkOrder);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  // Below 0 when a comes first by the column alone.
  auto columnOrder = [&](uint32_t column, Expected const& a, Expected const& b) {
    switch (column) {
      case 0:
        return textOrder(a.name, b.name) ? -1 : textOrder(b.name, a.name) ? 1 : 0;
      case 1:
        return a.count < b.count ? -1 : a.count > b.count ? 1 : 0;
      case 2:
        return int32_t(a.count) < int32_t(b.count) ? -1 : int32_t(a.count) > int32_t(b.count) ? 1 : 0;
      default:
        return hostOrder(a.address) < hostOrder(b.address)   ? -1
               : hostOrder(a.address) > hostOrder(b.address) ? 1
                                                             : 0;
    }
  };
  show();
  std::vector<std::vector<uint32_t>> const orders = {{0, 1},       {0, 0},       {1, 1},       {1, 0},
                                                     {2, 1},       {2, 0},       {3, 1},       {3, 0},
                                                     {0, 0, 1, 1}, {1, 0, 0, 1}, {2, 1, 0, 0}, {3, 0, 2, 1}};
  for (auto const& pairs : orders) {
    std::vector<Expected> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [&](Expected const& a, Expected const& b) {
      for (size_t k = 0; k < pairs.size(); k += 2) {
        int order = pairs[k + 1] ? columnOrder(pairs[k], a, b) : columnOrder(pairs[k], b, a);
        if (order != 0)
          return order < 0;
      }
      return pairs[pairs.size() - 1] ? a.id < b.id : b.id < a.id;
    });
    std::vector<uint32_t> expected;
    for (Expected const& r : sorted)
      expected.push_back(r.id);
    std::string what = "order";
    for (uint32_t v : pairs)
      what += " " + std::to_string(v);
    table_->setSortOrder(vector<uint32_t>(pairs.data(), pairs.data() + pairs.size()));
    EXPECT_EQ(ids(), expected) << what;
    objects_->reset();
    paint();
    EXPECT_EQ(ids(), expected) << what << " after a reload";
  }
}

TEST_F(TableModelTest, ChangesFollowTheEnumeration) {
  addColumns();
  objects_->add(1, "a");
  objects_->add(2, "c");
  show();
  objects_->add(3, "b");
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3, 2}));
  objects_->row(1)->setName("d");
  objects_->change(1);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 2, 1}));
  objects_->remove(2);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 1}));
  // Unknown ids are ignored.
  EXPECT_FALSE(table_->changeRow(77));
  EXPECT_FALSE(table_->removeRow(77));
  // A changed parent id moves the row under its new parent.
  objects_->parents[3] = 1;
  objects_->change(3);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3}));
  EXPECT_TRUE(table_->treeMode());
  // Removing the parent turns the child back into a top-level orphan.
  objects_->remove(1);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{3}));
  // A reset reloads at the next paint.
  objects_->add(4, "a");
  objects_->reset();
  EXPECT_TRUE(table_->reloadNeeded());
  EXPECT_TRUE(ids().empty());
  paint();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 3}));
}

// A refresh tells of every row again, mostly with its sort value as it was: such a row stays put
// without comparing with its neighbours, yet a row still moves whenever its value moves it, also
// after a change it was told of while hidden and after sorts by another column.
TEST_F(TableModelTest, ARowMovesExactlyWhenItsSortValueMovesIt) {
  using Ids = std::vector<uint32_t>;
  addColumns();
  objects_->add(1, "a", 4);
  objects_->add(2, "c", 3);
  objects_->add(3, "e", 2);
  objects_->add(10, "p", 1);
  // Attached in the order r, q: shown as q, r.
  objects_->add(11, "r", 0, 10);
  objects_->add(12, "q", 0, 10);
  show();
  Ids loaded{1, 2, 3, 10, 12, 11};
  ASSERT_EQ(ids(), loaded);
  auto rename = [this](uint32_t id, char const* name) {
    objects_->row(id)->setName(name);
    objects_->change(id);
  };
  for (uint32_t id : loaded) {
    objects_->row(id)->count += 7;
    objects_->change(id);
  }
  EXPECT_EQ(ids(), loaded) << "only counts changed";
  rename(1, "d");
  EXPECT_EQ(ids(), (Ids{2, 1, 3, 10, 12, 11}));
  rename(1, "a");
  EXPECT_EQ(ids(), loaded);

  // Renamed while hidden, q becomes s: the children, r then s, are in order as attached when they
  // come back. Named q again, it moves before r.
  table_->collapse(table_->findRow(10));
  rename(12, "s");
  table_->expand(table_->findRow(10));
  EXPECT_EQ(ids(), (Ids{1, 2, 3, 10, 11, 12}));
  rename(12, "q");
  EXPECT_EQ(ids(), loaded);

  // Sorted by count, the rows follow their counts; sorted by name again, their names.
  table_->setSortOrder(vector<uint32_t>{1, 1});
  EXPECT_EQ(ids(), (Ids{10, 11, 12, 3, 2, 1}));
  objects_->row(3)->count = 100;
  objects_->change(3);
  EXPECT_EQ(ids(), (Ids{10, 11, 12, 2, 1, 3}));
  table_->setSortOrder(vector<uint32_t>{0, 1});
  EXPECT_EQ(ids(), loaded);
  rename(3, "b");
  EXPECT_EQ(ids(), (Ids{1, 3, 2, 10, 12, 11}));
}

TEST_F(TableModelTest, AnEntryWithoutAnIdIsSkipped) {
  addColumns();
  objects_->add(1, "a");
  objects_->add(BaseObject::noId, "broken");
  objects_->add(2, "b");
  show();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(TableModelTest, AMovedRowLeavesTheOthersOnTheirScreenLines) {
  addColumns();
  for (uint32_t i = 0; i < 100; ++i)
    objects_->add(i + 1, "row" + std::to_string(1000 + i));
  show();
  table_->scrollRows(50);
  ASSERT_EQ(table_->firstShown(), 50);
  uint32_t topId = table_->displayedAt(50)->id;
  // A row above the screen moves below it, one on the screen moves above it, and one moves within
  // the rows above: the first shown row stays on the first line each time.
  struct Move {
    uint32_t id;
    const char* name;
  };
  for (Move m : {Move{5, "row9999"}, Move{70, "row0000"}, Move{10, "row0001"}}) {
    objects_->row(m.id)->setName(m.name);
    objects_->change(m.id);
    EXPECT_EQ(table_->displayedAt(table_->firstShown())->id, topId) << m.id;
  }
  std::vector<uint32_t> shown = ids();
  EXPECT_TRUE(std::is_sorted(shown.begin() + 2, shown.end() - 1));
  EXPECT_EQ(shown.back(), 5u);
}

TEST_F(TableModelTest, StrictOrderFollowsMovesInTheEnumeration) {
  addColumns();
  for (uint32_t id : {1u, 2u, 3u, 4u})
    objects_->add(id, "x");
  table_->setStrictOrder(true);
  show();
  objects_->move(4, 0);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 1, 2, 3}));
  objects_->move(1, 3);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 2, 3, 1}));
  table_->setStrictOrder(false);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// A reload over rows the table holds already, nothing told of the changes in between, shows what
// a fresh load of the same entries shows: renamed rows at their new places, rows under their new
// parents; a row whose parent stayed is still the same row.
TEST_F(TableModelTest, AReloadOverHeldRowsShowsWhatAFreshLoadShows) {
  addColumns();
  objects_->add(1, "d");
  objects_->add(2, "b", 0, 1);
  objects_->add(3, "a", 0, 1);
  objects_->add(4, "c");
  objects_->add(5, "e", 0, 4);
  show();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 5, 1, 3, 2}));
  TableRow* kept = table_->findRow(2);
  objects_->row(4)->setName("f");
  objects_->row(2)->setName("0");
  objects_->parents[5] = 1;
  objects_->parents.erase(3);
  table_->reload();
  std::vector<uint32_t> const expected{3, 1, 2, 5, 4};
  EXPECT_EQ(ids(), expected);
  EXPECT_EQ(table_->findRow(2), kept);
  EXPECT_EQ(table_->displayedCount(), 5);
  // Reloaded again with nothing changed, and loaded from scratch: the same rows in the same order.
  table_->reload();
  EXPECT_EQ(ids(), expected);
  objects_->reset();
  paint();
  EXPECT_EQ(ids(), expected);
}

// A load of an empty table places the leading run of ascending ids in one pass; rows, parents
// and order come out as when the same entries arrive one at a time: parents later in the run,
// a row naming itself or a missing parent, a cycle, a run broken by a lower id or a repeated one.
TEST_F(TableModelTest, ALoadOfAscendingIdsPlacesRowsAsArrivingOneByOne) {
  struct Entry {
    uint32_t id;
    std::string name;
    uint32_t parent;
  };
  constexpr uint32_t none = BaseObject::noId;
  std::vector<std::vector<Entry>> const cases = {
      {},
      {{7, "x", none}},
      {{1, "b", none}, {2, "a", none}, {3, "c", none}},
      {{1, "c", 3}, {2, "b", 3}, {3, "a", none}, {4, "d", 1}, {5, "e", 5}, {6, "f", 99}},
      {{5, "a", none}, {6, "b", 9}, {2, "c", 5}, {9, "d", none}, {3, "e", 6}, {8, "f", 3}},
      {{1, "a", none}, {2, "b", 1}, {2, "c", none}, {3, "d", 2}},
      {{1, "a", 2}, {2, "b", 1}, {3, "c", 2}},
  };
  addColumns();
  auto parents = [this](std::vector<Entry> const& entries) {
    std::vector<uint32_t> out;
    for (Entry const& e : entries) {
      TableRow* row = table_->findRow(e.id);
      out.push_back(!row ? 0 : row->parent ? row->parent->id : none);
    }
    return out;
  };
  for (bool strict : {false, true}) {
    for (size_t c = 0; c < cases.size(); ++c) {
      table_->setStrictOrder(strict);
      objects_ = new RowEnum;
      show();
      for (Entry const& e : cases[c])
        objects_->add(e.id, e.name, 0, e.parent);
      std::vector<uint32_t> const oneByOne = ids();
      std::vector<uint32_t> const oneByOneParents = parents(cases[c]);
      objects_->reset();
      paint();
      EXPECT_EQ(ids(), oneByOne) << "case " << c << " strict " << strict;
      EXPECT_EQ(parents(cases[c]), oneByOneParents) << "case " << c << " strict " << strict;
    }
  }
}

TEST_F(TableModelTest, CollapsedRowsHideTheirDescendants) {
  addColumns();
  objects_->add(1, "a");
  objects_->add(2, "b", 0, 1);
  objects_->add(3, "c", 0, 2);
  objects_->add(4, "d");
  show();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 4}));
  table_->collapse(table_->findRow(2));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 4}));
  table_->collapse(table_->findRow(1));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 4}));
  // Expanding the top row brings back its child, still collapsed.
  table_->expand(table_->findRow(1));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 4}));
  // A child arriving under a collapsed row stays hidden.
  objects_->add(5, "e", 0, 2);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 4}));
  table_->showItem(5);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 5, 4}));
  vector<uint32_t> collapsed;
  table_->getCollapsedItems(collapsed);
  EXPECT_TRUE(collapsed.empty());
  // Called directly, an empty list expands every row.
  table_->setCollapsedItems(vector<uint32_t>{1});
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 4}));
  table_->setCollapsedItems(vector<uint32_t>());
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 5, 4}));
}

TEST_F(TableModelTest, NeighboursAndSelectionById) {
  addColumns();
  for (uint32_t id : {1u, 2u, 3u})
    objects_->add(id, std::string(1, char('a' + id)));
  show();
  struct Case {
    uint32_t id;
    bool backwards;
    uint32_t expected;
  };
  for (Case c : {Case{2, false, 3}, Case{2, true, 1}, Case{3, false, none}, Case{1, true, none},
                 Case{9, false, 1}, Case{9, true, 3}})
    EXPECT_EQ(table_->neighbourId(c.id, c.backwards), c.expected) << c.id << " " << c.backwards;
  ref_ptr<Counter> selection = new Counter;
  table_->selectionEvent()->addListener(selection);
  table_->selectId(2);
  EXPECT_EQ(selected(), (std::vector<uint32_t>{2}));
  EXPECT_EQ(table_->focusRow()->id, 2u);
  // A selected row that leaves takes its selection with it and says so.
  int before = selection->count;
  objects_->remove(2);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(selection->count, before + 1);
  EXPECT_EQ(table_->focusRow(), nullptr);
}

TEST_F(TableModelTest, KeyEventsKeepTheirFirstTag) {
  Dependee* first = table_->keyEvent(VK_DELETE, 7);
  EXPECT_EQ(table_->keyEvent(VK_DELETE, 9), first);
  ref_ptr<Counter> counter = new Counter;
  first->addListener(counter);
  show();
  table_->getWindow()->setFocus();
  key(VK_DELETE);
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(counter->tag, 7u);
}

TEST_F(TableModelTest, SettingsWaitForTheRows) {
  addColumns();
  for (uint32_t i = 0; i < 40; ++i)
    objects_->add(i + 1, "r" + std::to_string(100 + i), 0, i >= 30 ? 30 : none);
  table_->setObjects(objects_.get());
  OldMessage settings;
  settings.setU32Vector("table-column-widths", vector<uint32_t>{90, 70});
  settings.setU32Vector("table-sort-order", vector<uint32_t>{0, 0});
  settings.setBool("table-order", false);
  settings.setU32Vector("table-collapsed-items", vector<uint32_t>{30});
  settings.setU32("table-vscroll-pos", 5);
  table_->load(settings);
  // Saved before any row came: the settings go out as they came in.
  OldMessage early;
  table_->save(early);
  EXPECT_EQ(early, settings);
  paint();
  std::vector<uint32_t> shown = ids();
  ASSERT_EQ(shown.size(), 30u);
  EXPECT_EQ(shown.front(), 30u);  // descending by name, r129 first
  EXPECT_EQ(table_->firstShown(), 5);
  vector<uint32_t> widths;
  table_->getColumnWidths(widths);
  EXPECT_EQ(widths, (vector<uint32_t>{90, 70}));
  OldMessage saved;
  table_->save(saved);
  EXPECT_EQ(saved.getU32Vector("table-collapsed-items"), (vector<uint32_t>{30}));
  EXPECT_EQ(saved.getU32Vector("table-sort-order"), (vector<uint32_t>{0, 0}));
  EXPECT_EQ(saved.getU32("table-vscroll-pos"), 5u);
  EXPECT_FALSE(saved.getBool("table-order", true));
}

TEST_F(TableModelTest, LayoutChangesAreToldOnceAfterFiveSeconds) {
  addColumns();
  for (uint32_t i = 0; i < 40; ++i)
    objects_->add(i + 1, "r" + std::to_string(100 + i));
  show();
  ref_ptr<Counter> layout = new Counter;
  table_->layoutChangedEvent()->addListener(layout);
  table_->scrollRows(3);
  clock_->advanceMs(1000);
  platform::pumpUntilIdle();
  table_->scrollRows(3);
  clock_->advanceMs(3999);
  platform::pumpUntilIdle();
  EXPECT_EQ(layout->count, 0);
  clock_->advanceMs(1);
  platform::pumpUntilIdle();
  EXPECT_EQ(layout->count, 1);
}

}  // namespace
}  // namespace tabletest
