// The chart value tables as a DBMirror feeds them: the search over keys, reloads into pending
// rows, held notices, resets, notices for rows not held, bad lengths, rows of another source,
// pages out of order, repeated keys and the arguments of subscription and fetch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartTesting.h"
#include "base/MemberListener.h"
#include "drawing/chart/ChartRecordTable.h"
#include "message/Ids.h"
#include "message/tests/TransportFakes.h"

using chart_testing::pack;
using chart_testing::Row;

namespace {

struct Heard {
  uint32_t command;
  std::vector<uint32_t> times;
  bool operator==(Heard const& o) const { return command == o.command && times == o.times; }
};

class TableProbe {
 public:
  explicit TableProbe(ChartRecordTable* table) : table_(table) {
    sub_ = subscribe(table->notifier(), makeListener(this, &TableProbe::onEvent));
  }
  void onEvent(IEvent* event) {
    auto* e = static_cast<ChartRowsEvent*>(event);
    Heard h{e->command, {}};
    for (unsigned at = 0; at + 16 <= e->rows.size(); at += 16)
      h.times.push_back(loadBe32(e->rows.data() + at + 4));
    heard.push_back(h);
  }
  std::vector<uint32_t> times() const {
    std::vector<uint32_t> out;
    for (ChartRecord const& r : table_->rows())
      out.push_back(r.time());
    return out;
  }
  std::vector<double> values() const {
    std::vector<double> out;
    for (ChartRecord const& r : table_->rows())
      out.push_back(r.value());
    return out;
  }
  std::vector<Heard> heard;

 private:
  ref_ptr<ChartRecordTable> table_;
  ref_ptr<Subscription> sub_;
};

ob::bytes rows7(std::vector<std::pair<uint32_t, double>> const& tv) {
  return pack(chart_testing::rowsOf(7, tv));
}

TEST(ChartRecordTable, SearchFindsTheNewestRowNotAfterTheKey) {
  vector<ChartRecord> rows;
  for (uint32_t t : {10u, 20u, 30u})
    rows.push_back(ChartRecord::make(7, t, t));
  struct Case {
    uint64_t key;
    int expected;
  } const cases[] = {
      {(7ull << 32) | 0, -1},
      {(7ull << 32) | 9, -1},
      {(7ull << 32) | 10, 0},
      {(7ull << 32) | 19, 0},
      {(7ull << 32) | 20, 1},
      {(7ull << 32) | 30, 2},
      {(7ull << 32) | 0xFFFFFFFF, 2},
      {6ull << 32 | 0xFFFFFFFF, -1},
      {(8ull << 32) | 0, 2},
      {0, -1},
      {UINT64_MAX, 2},
  };
  for (Case const& c : cases)
    EXPECT_EQ(ChartRecordTable::search(rows, c.key), c.expected) << std::hex << c.key;
  EXPECT_EQ(ChartRecordTable::search(vector<ChartRecord>(), 5), -1);
}

TEST(ChartRecordTable, AReloadFillsPendingRowsAndChangesPlacesAtTheEnd) {
  testing_transport::CoutCapture quiet;
  ref_ptr<SourceRecordTable> table = new SourceRecordTable(7);
  TableProbe probe(table);
  // The first fetch: arguments {7, 2^32}, then from the oldest time held.
  EXPECT_EQ(table->subscribeArgs(), (vector<uint32_t>{7, 0, 0, 1}));
  EXPECT_EQ(table->fetchArgs(), (vector<uint32_t>{7, 0, 0, 1}));
  EXPECT_EQ(table->queryText(), "bySourceID");
  table->onRowsFetched(rows7({{300, 3}, {200, 2}}));
  EXPECT_EQ(table->fetchArgs(), (vector<uint32_t>{7, 0, 200, 0}));
  // Held notices come after the pages and before the end: they go to the pending rows, quietly.
  table->onRowsAdded(rows7({{400, 4}}));
  table->onRowsChanged(rows7({{200, 22}}));
  EXPECT_TRUE(probe.times().empty());
  EXPECT_TRUE(probe.heard.empty());
  table->onFetchComplete();
  EXPECT_EQ(probe.times(), (std::vector<uint32_t>{200, 300, 400}));
  EXPECT_EQ(probe.values(), (std::vector<double>{22, 3, 4}));
  EXPECT_EQ(probe.heard, (std::vector<Heard>{{19, {}}}));
  EXPECT_FALSE(table->reloading());

  // Live notices: each fires with its row.
  probe.heard.clear();
  table->onRowsAdded(rows7({{500, 5}, {250, 2.5}}));
  table->onRowsChanged(rows7({{300, 33}}));
  table->onRowsRemoved(rows7({{200, 0}}));
  EXPECT_EQ(probe.times(), (std::vector<uint32_t>{250, 300, 400, 500}));
  EXPECT_EQ(probe.values(), (std::vector<double>{2.5, 33, 4, 5}));
  EXPECT_EQ(probe.heard, (std::vector<Heard>{{ob::CMD_ADDOBJ, {500}},
                                             {ob::CMD_ADDOBJ, {250}},
                                             {ob::CMD_SETOBJ, {300}},
                                             {ob::CMD_REMOVEOBJ, {200}}}));

  // A reset: the rows keep serving until the new read ends.
  probe.heard.clear();
  table->onReset();
  EXPECT_TRUE(table->reloading());
  EXPECT_EQ(table->fetchArgs(), (vector<uint32_t>{7, 0, 0, 1}));
  table->onRowsFetched(rows7({{900, 9}}));
  table->onRowsRemoved(rows7({{100, 0}}));  // absent during the reload: nothing
  EXPECT_EQ(probe.times(), (std::vector<uint32_t>{250, 300, 400, 500}));
  table->onFetchComplete();
  EXPECT_EQ(probe.times(), (std::vector<uint32_t>{900}));
  EXPECT_EQ(probe.heard, (std::vector<Heard>{{19, {}}}));
}

TEST(ChartRecordTable, BadInputChangesNothingItShouldNot) {
  testing_transport::CoutCapture log;
  ref_ptr<SourceRecordTable> table = new SourceRecordTable(7);
  TableProbe probe(table);
  // An unsorted page, a repeated key (the first kept) and rows of another source.
  ob::bytes page = pack({{7, 100, 1}, {7, 300, 3}, {9, 150, 99}, {7, 200, 2}, {7, 300, 30}});
  table->onRowsFetched(page);
  EXPECT_EQ(table->fetchArgs(), (vector<uint32_t>{7, 0, 100, 0}));
  // A page cut inside a row is dropped whole.
  ob::bytes cut = rows7({{50, 5}});
  cut.pop_back();
  table->onRowsFetched(cut);
  table->onFetchComplete();
  EXPECT_EQ(probe.times(), (std::vector<uint32_t>{100, 200, 300}));
  EXPECT_EQ(probe.values(), (std::vector<double>{1, 2, 3}));

  probe.heard.clear();
  struct Case {
    char const* what;
    int action;  // 0 add, 1 change, 2 remove
    ob::bytes bytes;
  } cases[] = {
      {"change of a time not held", 1, rows7({{250, 7}})},
      {"removal of a time not held", 2, rows7({{250, 0}})},
      {"removal before every row", 2, rows7({{10, 0}})},
      {"change of another source", 1, pack({{9, 200, 7}})},
      {"addition of another source", 0, pack({{9, 400, 7}})},
      {"addition of 17 bytes", 0,
       [] {
         ob::bytes b = rows7({{400, 4}});
         b.push_back(0);
         return b;
       }()},
      {"removal of 15 bytes", 2,
       [] {
         ob::bytes b = rows7({{200, 0}});
         b.pop_back();
         return b;
       }()},
  };
  for (Case const& c : cases) {
    if (c.action == 0)
      table->onRowsAdded(c.bytes);
    else if (c.action == 1)
      table->onRowsChanged(c.bytes);
    else
      table->onRowsRemoved(c.bytes);
    EXPECT_EQ(probe.times(), (std::vector<uint32_t>{100, 200, 300})) << c.what;
    EXPECT_EQ(probe.values(), (std::vector<double>{1, 2, 3})) << c.what;
  }
  EXPECT_TRUE(probe.heard.empty());
  std::string text = log.text();
  EXPECT_NE(text.find("SourceRecordTable(7): addition of 17 bytes is not a multiple of 16: dropped"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("SourceRecordTable(7): page of 15 bytes is not a multiple of 16: dropped"),
            std::string::npos);
  EXPECT_NE(text.find("SourceRecordTable(7): page: 1 rows of another source dropped"), std::string::npos);
  // An addition of a key held replaces the row.
  table->onRowsAdded(rows7({{200, 20}}));
  EXPECT_EQ(probe.values(), (std::vector<double>{1, 20, 3}));
}

TEST(ChartRecordTable, TheNewestRowGoesOnAtTheEnd) {
  testing_transport::CoutCapture quiet;
  ref_ptr<SourceRecordTable> table = new SourceRecordTable(1);
  table->onFetchComplete();
  for (uint32_t t = 0; t < 20000; ++t)
    table->onRowsAdded(pack({{1, t * 10, double(t)}}));
  ASSERT_EQ(table->rows().size(), 20000u);
  for (unsigned i = 1; i < table->rows().size(); ++i)
    ASSERT_LT(table->rows()[i - 1].key(), table->rows()[i].key());
  // Rows in the middle still find their place, and the keys searched follow the rows.
  table->onRowsAdded(pack({{1, 55, -1}}));
  table->onRowsRemoved(pack({{1, 100, 0}}));
  EXPECT_EQ(table->rows()[6].time(), 55u);
  for (uint64_t key :
       std::initializer_list<uint64_t>{0ull, (1ull << 32) | 54, (1ull << 32) | 55, (1ull << 32) | 100,
                                       (1ull << 32) | 199990, (2ull << 32), uint64_t(UINT64_MAX)})
    EXPECT_EQ(table->searchRows(key), ChartRecordTable::search(table->rows(), key)) << key;
}

}  // namespace
