// Database tables against the test server: subscription with the query, paged fetches at the
// 2,560-row boundary, notifications held while a fetch runs, reset during a fetch, change and
// removal notices, failed fetches and pages whose rows do not match their count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OutageTesting.h"
#include "SessionPeer.h"
#include "TextValues.h"
#include "common/db/DBMirror.h"

using namespace testing_session;
using namespace testing_outage;
using testing_transport::runUntil;

namespace {

class DBMirrorPeerTest : public ::testing::Test {
 protected:
  // Logs in and empties the outage table of the sample network (nobody subscribes yet).
  void login(SessionPeer& p) {
    ASSERT_TRUE(p.ready());
    p.connect();
    ASSERT_TRUE(p.runUntilState(2));
    ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "reset"})"));
  }
  // Adds rows (c, 0, 0, c, 0, c) for c in [from, to) at the server.
  static void addRows(SessionPeer& p, uint32_t from, uint32_t to) {
    for (uint32_t start = from; start < to; start += 1000) {
      std::string req = R"({"op": "rows", "table": 18, "action": "add", "rows": [)";
      for (uint32_t c = start; c < to && c < start + 1000; ++c) {
        if (c != start)
          req += ",";
        std::string const n = std::to_string(c);
        req += "[" + n + ",0,0," + n + ",0," + n + "]";
      }
      ASSERT_TRUE(p.control(req + "]}"));
    }
  }
  static int fetches(SessionPeer& p) {
    std::string a = p.controlAnswer(R"({"op": "table_info", "table": 18})");
    size_t at = a.find("\"fetches\": ");
    return at == std::string::npos ? -1 : std::atoi(a.c_str() + at + 11);
  }
  // The records from the client that contain every one of the texts.
  static int count(SessionPeer& p, std::vector<std::string> const& texts) {
    return testing_text::countContaining(p.incoming(), texts);
  }
};

TEST_F(DBMirrorPeerTest, AFullPageOfRowsAsksForTheNextEvenWhenItIsEmpty) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 2561);
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
  EXPECT_EQ(fetches(p), 2);
  ASSERT_EQ(list->count(), 2560u);
  std::vector<uint32_t> ids = list->ids();
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 2560u);
  EXPECT_EQ(list->column(3), list->column(0));
  EXPECT_EQ(list->column(0).back(), 2560u);
  EXPECT_TRUE(mirror->fetchError().empty());
  // The subscription and both fetches carried the query; the second fetch went on from row 2560.
  EXPECT_EQ(count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_SUBSCRIBE", "zorv::1014='outages'", "zorv::1015=[7]"}),
            1);
  EXPECT_EQ(count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL", "zorv::1014='outages'", "zorv::1015=[0]"}),
            1);
  EXPECT_EQ(count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL", "zorv::1014='outages'", "zorv::1015=[2560]"}),
            1);
}

TEST_F(DBMirrorPeerTest, OneRowPastAFullPageComesWithTheSecondPage) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 2562);
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
  EXPECT_EQ(fetches(p), 2);
  EXPECT_EQ(list->count(), 2561u);
  EXPECT_EQ(list->column(0).back(), 2561u);
}

TEST_F(DBMirrorPeerTest, NotificationsDuringAFetchWaitForItsEnd) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 3);
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 18], "count": 1})"));
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  ASSERT_TRUE(runUntil([&] { return count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL"}) == 1; }));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[9, 0, 0, 9, 0, 0]]})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "change", "rows": [[1, 5, 5, 1, 5, 5]]})"));
  ASSERT_TRUE(runUntil([&] { return mirror->queuedCount() == 2; }));
  EXPECT_TRUE(list->events.empty());
  EXPECT_TRUE(mirror->fetching());
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
  // The fetched rows first, then the held notices in arrival order, then the completion. The
  // held page was read before the change: the change notice brings row 1 up to date.
  EXPECT_EQ(list->events, (std::vector<Event>{{0, 1}, {0, 2}, {0, 3}, {1, 1}, {9, 0}}));
  EXPECT_EQ(list->column(0), (std::vector<uint32_t>{1, 2, 9}));
  EXPECT_EQ(list->column(1), (std::vector<uint32_t>{5, 0, 0}));
  EXPECT_EQ(mirror->queuedCount(), 0u);

  // After the fetch, notices go straight through.
  list->events.clear();
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "remove", "rows": [[2, 0, 0, 2, 0, 0]]})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "change", "rows": [[4, 0, 0, 4, 0, 0]]})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[10, 0, 0, 10, 0, 0]]})"));
  ASSERT_TRUE(runUntil([&] { return list->events.size() == 2; }));
  EXPECT_EQ(list->events, (std::vector<Event>{{2, 2}, {0, 4}}));
}

TEST_F(DBMirrorPeerTest, ResetDuringAFetchDropsTheQueueAndFetchesAgain) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 3);
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 18], "count": 1})"));
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  ASSERT_TRUE(runUntil([&] { return count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL"}) == 1; }));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[9, 0, 0, 9, 0, 0]]})"));
  ASSERT_TRUE(runUntil([&] { return mirror->queuedCount() == 1; }));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "reset"})"));
  // The reset fires at once (the queue goes with it) and a second fetch reads the empty table.
  ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
  EXPECT_EQ(list->events, (std::vector<Event>{{3, 0xFFFFFFFF}, {9, 0}}));
  EXPECT_EQ(list->count(), 0u);
  EXPECT_EQ(fetches(p), 2);
  // The first fetch's answer comes late and is dropped with its request.
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[7, 0, 0, 7, 0, 0]]})"));
  ASSERT_TRUE(runUntil([&] { return list->count() == 1; }));
  EXPECT_EQ(list->column(0), (std::vector<uint32_t>{7}));
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(list->completions, 1);
}

TEST_F(DBMirrorPeerTest, AFailedFetchKeepsTheRowsAndSaysWhy) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 2562);
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 18], "count": 1})"));
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  ASSERT_TRUE(runUntil([&] { return count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL"}) == 1; }));
  // The second page gets an error; a notice comes while the first is held.
  ASSERT_TRUE(p.control(
      R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "table busy", "cmd": "CMD_GETALL", "path": [103, 18]})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[9, 0, 0, 9, 0, 0]]})"));
  ASSERT_TRUE(runUntil([&] { return mirror->queuedCount() == 1; }));
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
  EXPECT_EQ(mirror->fetchError(), "table busy (12)");
  // The first page stays and the held notice is delivered.
  EXPECT_EQ(list->count(), 2561u);
  EXPECT_EQ(list->column(0).back(), 9u);
  EXPECT_FALSE(mirror->fetching());
}

TEST_F(DBMirrorPeerTest, PagesWhoseBytesDoNotMatchTheirCountEndTheFetch) {
  struct Case {
    char const* fault;
    uint32_t rowsHeld;
    char const* error;
  };
  Case const cases[] = {
      // Five stray bytes after the rows: the rows are read, the tail is ignored.
      {R"("extra_bytes": 5)", 3, "page of 77 bytes does not hold 3 rows of 24 bytes"},
      // A full-page count that the bytes do not back: no second fetch (nor a thousandth).
      {R"("count": 2560)", 3, "page of 72 bytes does not hold 2560 rows of 24 bytes"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.fault);
    SessionPeer p;
    login(p);
    addRows(p, 1, 4);
    ASSERT_TRUE(p.control(std::string(R"({"op": "table_fault", "table": 18, )") + c.fault + "}"));
    ref_ptr<OutageList> list = new OutageList;
    ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
    ASSERT_TRUE(runUntil([&] { return list->completions == 1; }));
    EXPECT_EQ(fetches(p), 1);
    EXPECT_EQ(mirror->fetchError(), c.error);
    EXPECT_EQ(list->count(), c.rowsHeld);
  }
}

TEST_F(DBMirrorPeerTest, ReleaseUnsubscribesWithTheQueryAndDropsLateAnswers) {
  SessionPeer p;
  login(p);
  addRows(p, 1, 3);
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 18], "count": 1})"));
  ref_ptr<OutageList> list = new OutageList;
  list->query = "outages of object";
  list->subscribe_ = vector<uint32_t>{1100};
  ref_ptr<DBMirror> mirror = new DBMirror(p.session, 18, list);
  EXPECT_EQ(mirror->logPrefix(), "DBMirror(18 outages of object): ");
  ASSERT_TRUE(runUntil([&] { return count(p, {"SYS_TO=[103, 18]", "SYS_CMD=CMD_GETALL"}) == 1; }));
  mirror = nullptr;
  ASSERT_TRUE(runUntil([&] {
    return count(p, {"SYS_CMD=CMD_UNSUBSCRIBE", "zorv::1014='outages of object'", "zorv::1015=[1100]"}) == 1;
  }));
  EXPECT_EQ(list->refCount(), 1);
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(p.control(R"({"op": "rows", "table": 18, "action": "add", "rows": [[9, 0, 0, 9, 0, 0]]})"));
  // A request after both: its answer comes behind them on the same connection.
  ob::message version;
  version.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  version.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{24, 2});
  bool answered = false;
  ref_ptr<IBase> pending = p.session->request(version, [&](ob::message const&) { answered = true; });
  ASSERT_TRUE(runUntil([&] { return answered; }));
  EXPECT_TRUE(list->events.empty());
}

TEST_F(DBMirrorPeerTest, WithoutAConnectionNothingIsSentAndTheTableStaysEmpty) {
  testing_transport::LoopContext loop;
  testing_transport::CoutCapture quiet;
  ref_ptr<Session> session = new Session;
  ref_ptr<OutageList> list = new OutageList;
  ref_ptr<DBMirror> mirror = new DBMirror(session, 18, list);
  EXPECT_FALSE(mirror->fetching());
  EXPECT_EQ(list->count(), 0u);
  mirror = nullptr;
  EXPECT_EQ(list->refCount(), 1);
}

}  // namespace
