// DBChartData against the test server: the sample network's day of values read through the four
// level mirrors, paged reads of generated rows (also with pages out of order), live additions,
// changes, removals and resets, notices of other sources and of a bad length, and the
// arguments that reach the server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ChartTesting.h"
#include "common/tests/SessionPeer.h"
#include "drawing/chart/DBChartData.h"
#include "runtime/tests/ShellWord.h"

using namespace testing_session;
using chart_testing::walkFrom;
using testing_transport::runUntil;

namespace {

class DBChartDataPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
  }
  // A series whose four levels have been read.
  ref_ptr<DBChartData> open(uint32_t source) {
    ref_ptr<DBChartData> data = createDBChartData(peer.session, source);
    EXPECT_TRUE(runUntil([&] { return loaded(data); }));
    return data;
  }
  static bool loaded(DBChartData* data) {
    for (int i = 0; i < 4; ++i) {
      if (data->levelMirror(i)->fetching() || data->levelRows(i)->reloading())
        return false;
    }
    return true;
  }
  int count(std::vector<std::string> const& texts) {
    int n = 0;
    for (std::string const& line : peer.incoming()) {
      bool all = true;
      for (std::string const& t : texts)
        all = all && line.find(t) != std::string::npos;
      n += all;
    }
    return n;
  }
  SessionPeer peer;
};

// The sample store's rows of a source and table, as Python reads them from the file.
std::vector<std::pair<double, std::string>> storedRows(uint32_t source, int table) {
  std::string command =
      "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
      "[print(r[1], r[2] if isinstance(r[2], str) else '%.17g' % r[2]) "
      "for r in d['tables'][sys.argv[2]] if r[0] == int(sys.argv[3])]\" " +
      testing_shell::shellWord(std::string(ZORV_SOURCE_DIR) + "/tools/testpeer/data/sample-network.json") +
      " " + std::to_string(table) + " " + std::to_string(source);
  auto out = testing_files::runCommand(command);
  std::vector<std::pair<double, std::string>> rows;
  size_t at = 0;
  while (at < out.output.size()) {
    size_t end = out.output.find('\n', at);
    std::string line = out.output.substr(at, end - at);
    size_t blank = line.find(' ');
    if (blank != std::string::npos)
      rows.push_back({std::stod(line.substr(0, blank)), line.substr(blank + 1)});
    at = end == std::string::npos ? out.output.size() : end + 1;
  }
  return rows;
}

std::string text(double v) {
  if (v == chartGap)
    return "nan";
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

TEST_F(DBChartDataPeerTest, TheSampleDayReadsAsTheStoredRows) {
  ref_ptr<DBChartData> data = open(1650);
  ASSERT_TRUE(runUntil([&] { return data->getTitle() == "sample Data Source"; }));
  EXPECT_EQ(data->getUnit(), "ms");
  // Every level holds the same day: the raw level serves it all, the coarser ones none.
  EXPECT_EQ(data->levelRows(3)->rows().size(), 1u);
  EXPECT_EQ(data->levelStart(1), DBChartData::unusedStart);
  auto stored = storedRows(1650, 69);
  ASSERT_EQ(stored.size(), 1440u);
  std::vector<ChartSample> walk = walkFrom(data, -1);
  ASSERT_EQ(walk.size(), stored.size());
  int gaps = 0;
  for (size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(walk[i].x, stored[i].first) << i;
    EXPECT_EQ(text(walk[i].value), stored[i].second) << i;
    gaps += walk[i].isGap();
  }
  EXPECT_EQ(gaps, 1);
  // The subscription and the first fetch of each level: {1650, 2^32} as four words.
  for (int table = 69; table <= 72; ++table) {
    std::string to = "SYS_TO=[103, " + std::to_string(table) + "]";
    EXPECT_EQ(count({to, "SYS_CMD=CMD_SUBSCRIBE", "'bySourceID'", "zorv::1015=[1650, 0, 0, 1]"}), 1);
    EXPECT_EQ(count({to, "SYS_CMD=CMD_GETALL", "'bySourceID'", "zorv::1015=[1650, 0, 0, 1]"}), 1);
  }
}

TEST_F(DBChartDataPeerTest, PagedReadsInAnyOrderHoldEveryRowOnce) {
  ASSERT_TRUE(peer.control(
      R"({"op": "chart_generate", "source": 77, "table": 69, "start": 1000000, "step": 10, "count": 10000})"));
  for (bool unsorted : {false, true}) {
    if (unsorted) {
      ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69, "unsorted": true})"));
    }
    ref_ptr<DBChartData> data = open(77);
    std::vector<ChartSample> walk = walkFrom(data, 0);
    ASSERT_EQ(walk.size(), 10000u) << unsorted;
    for (unsigned i = 0; i < walk.size(); ++i) {
      ASSERT_EQ(walk[i].x, 1000000.0 + 10 * i);
      ASSERT_NEAR(walk[i].value, 1000.0 * std::sin(i / 50.0) + i / 100.0, 1e-9);
    }
  }
  // Three pages each time: from 2^32, then from below the oldest time of the rows held (1061600
  // and 1023200; the log writes large numbers in hex).
  EXPECT_EQ(count({"SYS_TO=[103, 69]", "SYS_CMD=CMD_GETALL", "zorv::1015=[77, 0, 0, 1]"}), 2);
  EXPECT_EQ(count({"SYS_TO=[103, 69]", "SYS_CMD=CMD_GETALL", "zorv::1015=[77, 0, 0x1032e0, 0]"}), 2);
  EXPECT_EQ(count({"SYS_TO=[103, 69]", "SYS_CMD=CMD_GETALL", "zorv::1015=[77, 0, 0xf9ce0, 0]"}), 2);
}

// A server that answers every page with the first one: the read ends with an error after the
// page that did not move it on, instead of asking again for ever.
TEST_F(DBChartDataPeerTest, APageThatRepeatsEndsTheRead) {
  ASSERT_TRUE(peer.control(
      R"({"op": "chart_generate", "source": 78, "table": 69, "start": 1000000, "step": 10, "count": 10000})"));
  ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69, "repeat_page": true})"));
  ref_ptr<DBChartData> data = open(78);
  ASSERT_TRUE(loaded(data));
  EXPECT_EQ(count({"SYS_TO=[103, 69]", "SYS_CMD=CMD_GETALL", "zorv::1015=[78, "}), 2);
  EXPECT_FALSE(data->levelMirror(0)->fetchError().empty());
  // The page read is shown, once.
  std::vector<ChartSample> walk = walkFrom(data, 0);
  ASSERT_EQ(walk.size(), 3840u);
  EXPECT_EQ(walk.front().x, 1000000.0 + 10 * (10000 - 3840));
  EXPECT_EQ(walk.back().x, 1000000.0 + 10 * 9999);
  ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69})"));
}

// Pages that do not go back in time, and a read longer than a table holds: each read ends with
// an error after a bounded number of fetches, whatever the server would go on answering, and
// holds no row twice.
TEST_F(DBChartDataPeerTest, PagesThatDoNotGoBackEndTheRead) {
  struct Case {
    char const* what;
    uint32_t source;
    char const* fault;  // the table's fault, or none
    uint32_t limit;     // the table's row limit
    size_t held;
  } const cases[] = {
      // The newest 3,839 rows again and one row a second older than the oldest read: the one row
      // is new, the others are not taken again.
      {"the same rows again and one older", 79, R"(, "stale_pages": 1000)", ChartRecordTable::maxRows, 3841},
      {"more rows than the table holds", 80, "", 5000, 5000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(peer.control(std::string(R"({"op": "chart_generate", "source": )") +
                             std::to_string(c.source) +
                             R"(, "table": 69, "start": 1000000, "step": 10, "count": 10000})"));
    ASSERT_TRUE(peer.control(std::string(R"({"op": "table_fault", "table": 69)") + c.fault + "}"));
    ref_ptr<DBChartData> data = createDBChartData(peer.session, c.source);
    // Before the first page comes: the fetch was only sent.
    data->levelRows(0)->setRowLimit(c.limit);
    ASSERT_TRUE(runUntil([&] { return loaded(data); }));
    EXPECT_FALSE(data->levelMirror(0)->fetchError().empty());
    std::string const asked = "zorv::1015=[" + std::to_string(c.source) + ", ";
    EXPECT_EQ(count({"SYS_TO=[103, 69]", "SYS_CMD=CMD_GETALL", asked}), 2);
    vector<ChartRecord> const& rows = data->levelRows(0)->rows();
    EXPECT_EQ(rows.size(), c.held);
    for (unsigned i = 1; i < rows.size(); ++i)
      ASSERT_LT(rows[i - 1].key(), rows[i].key()) << "a row held twice, or out of order";
    data = nullptr;
    ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69})"));
  }
}

TEST_F(DBChartDataPeerTest, LiveNoticesFollowTheServer) {
  ref_ptr<DBChartData> a = open(1651);
  ref_ptr<DBChartData> b = open(1650);
  int fired = 0;
  struct Counter {
    int* n;
    void onEvent(IEvent*) { ++*n; }
  } counter{&fired};
  ref_ptr<Subscription> sub = subscribe(a->changed(), makeListener(&counter, &Counter::onEvent));
  size_t const before = walkFrom(a, -1).size();
  uint32_t const late = 1700006400 + 86400;
  auto rows = [&](char const* action, std::string const& list) {
    return peer.control(std::string(R"({"op": "chart_rows", "table": 69, "action": ")") + action +
                        R"(", "rows": )" + list + "}");
  };
  ASSERT_TRUE(rows("add", "[[1651, " + std::to_string(late) + ", 5]]"));
  ASSERT_TRUE(runUntil([&] { return walkFrom(a, -1).size() == before + 1; }));
  EXPECT_EQ(walkFrom(a, late).front().value, 5);
  ASSERT_TRUE(rows("change", "[[1651, " + std::to_string(late) + ", 6]]"));
  ASSERT_TRUE(runUntil([&] { return walkFrom(a, late).front().value == 6; }));
  // A change of a time not held changes nothing, and nothing fires.
  int const firedBefore = fired;
  ASSERT_TRUE(rows("change", "[[1651, " + std::to_string(late - 30) + ", 7]]"));
  ASSERT_TRUE(peer.settle());
  EXPECT_EQ(fired, firedBefore);
  EXPECT_EQ(walkFrom(a, -1).size(), before + 1);
  EXPECT_EQ(a->valueAt(late - 60), walkFrom(a, late - 60).front().value);
  ASSERT_TRUE(rows("remove", "[[1651, " + std::to_string(late) + ", 0]]"));
  ASSERT_TRUE(runUntil([&] { return walkFrom(a, -1).size() == before; }));
  EXPECT_EQ(walkFrom(b, -1).size(), 1440u);

  // Every row to every subscriber: the other source's rows are dropped.
  ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69, "notify_all": true})"));
  ASSERT_TRUE(rows("add", "[[1650, " + std::to_string(late) + ", 9]]"));
  ASSERT_TRUE(runUntil([&] { return walkFrom(b, -1).size() == 1441u; }));
  ASSERT_TRUE(peer.settle());
  EXPECT_EQ(walkFrom(a, -1).size(), before);
  // A notice of 19 bytes is dropped whole.
  ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69, "extra_bytes": 3})"));
  ASSERT_TRUE(rows("add", "[[1650, " + std::to_string(late + 60) + ", 9]]"));
  ASSERT_TRUE(peer.settle());
  EXPECT_EQ(walkFrom(b, -1).size(), 1441u);
  ASSERT_TRUE(peer.control(R"({"op": "table_fault", "table": 69})"));

  // A reset reads the table again.
  ASSERT_TRUE(rows("reset", "[]"));
  ASSERT_TRUE(runUntil([&] { return loaded(a) && a->levelRows(0)->rows().empty(); }));
  // With the raw level empty the coarse levels serve the day.
  EXPECT_EQ(a->levelStart(1), 1700006400u + 300);
  EXPECT_EQ(walkFrom(a, -1).size(), 144u);
}

}  // namespace
