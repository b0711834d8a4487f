// The status poller against the test server under the virtual clock: the poll 3 s after each
// answer, the configuration's computed fields read from it (also when they change silently), error
// and lost answers, and the worst status of the network maps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SessionPeer.h"
#include "base/RefCountedAs.h"
#include "common/status/StatusEvent.h"
#include "common/status/StatusPoller.h"
#include "common/types/Config.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

class Heard final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override { values.push_back(static_cast<StatusEvent*>(event)->value()); }
  std::vector<uint32_t> values;
};

TEST(WorstMapStatus, DownBeforePartiallyDownBeforeAckedBeforeUp) {
  struct Case {
    std::vector<uint32_t> statuses;
    uint32_t worst;
  };
  Case const cases[] = {
      {{3, 4, 1}, 3}, {{4, 1}, 4}, {{2, 4}, 2}, {{}, 0},        {{0, 0}, 0},  {{1, 0}, 1},
      {{1, 2, 1}, 2}, {{4}, 4},    {{0, 3}, 3}, {{1, 4, 2}, 2}, {{7, 99}, 0}, {{7, 1}, 1},
  };
  for (Case const& c : cases)
    EXPECT_EQ(worstMapStatus(c.statuses.data(), c.statuses.size()), c.worst)
        << ::testing::PrintToString(c.statuses);
}

class StatusPollerTest : public ::testing::Test {
 protected:
  // The peer lives in the fixture, before the poller: the poller (which holds the session) goes
  // first, so that the session's last reports still find the peer's recorder.
  SessionPeer& start() {
    peer = std::make_unique<SessionPeer>();
    SessionPeer& p = *peer;
    EXPECT_TRUE(p.ready());
    p.connect();
    EXPECT_TRUE(p.runUntilState(2));
    poller = new StatusPoller(p.session);
    heard = new Heard;
    poller->changeEvents()->addListener(heard);
    return p;
  }
  int polls(SessionPeer& p) {
    int n = 0;
    for (auto const& line : p.incoming())
      n += line.find("SYS_TO=[103, 3]") != std::string::npos &&
           line.find("CMD_GETOBJ") != std::string::npos && line.find("STD_FILTER=2") != std::string::npos;
    return n;
  }
  void TearDown() override {
    if (poller)
      poller->changeEvents()->removeListener(heard);
  }
  std::unique_ptr<SessionPeer> peer;
  ref_ptr<StatusPoller> poller;
  ref_ptr<Heard> heard;
};

TEST_F(StatusPollerTest, PollsThreeSecondsAfterEachAnswer) {
  SessionPeer& p = start();
  // The first poll goes out from the event loop, at once.
  ASSERT_TRUE(runUntil([&] { return !heard->values.empty(); }));
  EXPECT_EQ(polls(p), 1);
  EXPECT_FALSE(poller->polling());
  // Nothing is asked before 3000 ms have passed since the answer (no request is outstanding).
  p.loop.advance(2999);
  EXPECT_FALSE(poller->polling());
  EXPECT_EQ(heard->values.size(), 1u);
  p.loop.advance(1);
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 2; }));
  EXPECT_EQ(polls(p), 2);
  // Each answer fires, changed or not.
  p.loop.advance(3000);
  ASSERT_TRUE(runUntil([&] { return heard->values.size() >= 3; }));
  EXPECT_EQ(polls(p), 3);
}

TEST_F(StatusPollerTest, ComputedFieldsFollowTheServerAndErrorsChangeNothing) {
  SessionPeer& p = start();
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 1; }));
  Config* config = p.session->getConfig();
  ASSERT_NE(config, nullptr);
  uint32_t id = config->getId();
  uint64_t before = config->statsTx;
  ASSERT_NE(before, 123456789u);
  // The server's counters move without a notification: only the poll brings them.
  ASSERT_TRUE(p.control(R"({"op": "status", "id": )" + std::to_string(id) +
                        R"(, "fields": {"statsTx": 123456789, "statsRx": 42}})"));
  ASSERT_TRUE(p.control(
      R"({"op": "error", "errno": "ERROR_BUSY", "cmd": "CMD_GETOBJ", "path": [103, 3], "count": 1})"));
  p.loop.advance(3000);
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 2; }));
  EXPECT_EQ(config->statsTx, before);
  p.loop.advance(2999);
  EXPECT_FALSE(poller->polling());
  p.loop.advance(1);
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 3; }));
  EXPECT_EQ(config->statsTx, 123456789u);
  EXPECT_EQ(config->statsRx, 42u);
}

TEST_F(StatusPollerTest, ALostAnswerTimesOutAndPollingGoesOn) {
  SessionPeer& p = start();
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 1; }));
  ASSERT_TRUE(p.control(R"({"op": "drop", "cmd": "CMD_GETOBJ", "path": [103, 3], "count": 1})"));
  p.loop.advance(3000);
  ASSERT_TRUE(runUntil([&] { return polls(p) == 2; }));
  EXPECT_TRUE(poller->polling());
  p.loop.advance(StatusPoller::pollTimeoutMs);
  EXPECT_EQ(heard->values.size(), 2u);
  EXPECT_FALSE(poller->polling());
  p.loop.advance(3000);
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 3; }));
  EXPECT_EQ(polls(p), 3);
}

TEST_F(StatusPollerTest, MapStatusesGiveTheWorstStatusWhenItChanges) {
  SessionPeer& p = start();
  ASSERT_TRUE(runUntil([&] { return heard->values.size() == 1; }));
  AMirror* maps = p.session->getMirror<NetworkMap>();
  ASSERT_NE(maps, nullptr);
  ASSERT_TRUE(runUntil([&] { return maps->isFresh(); }));
  EXPECT_EQ(poller->worstStatus(), 0u);
  heard->values.clear();
  auto setStatus = [&](uint32_t id, uint32_t status) {
    return p.control(R"({"op": "set", "id": )" + std::to_string(id) +
                     R"(, "fields": {"fields": {"status": )" + std::to_string(status) + "}}}");
  };
  ASSERT_TRUE(setStatus(1040, 1));
  ASSERT_TRUE(runUntil([&] { return poller->worstStatus() == 1; }));
  std::string answer = p.controlAnswer(
      R"({"op": "add", "object": {"type": "Network Map", "name": "Branch", "fields": {"status": 4}}})");
  ASSERT_NE(answer.find("\"ok\": true"), std::string::npos) << answer;
  ASSERT_TRUE(runUntil([&] { return poller->worstStatus() == 4; }));
  ASSERT_TRUE(setStatus(1040, 3));
  ASSERT_TRUE(runUntil([&] { return poller->worstStatus() == 3; }));
  EXPECT_EQ(heard->values, (std::vector<uint32_t>{1, 4, 3}));
  // Another field of a map changes, the worst status does not: no event.
  ASSERT_TRUE(
      p.control(R"({"op": "set", "id": 1040, "fields": {"name": "Main site", "fields": {"status": 3}}})"));
  ASSERT_TRUE(runUntil([&] { return maps->find(1040)->name() == "Main site"; }));
  EXPECT_EQ(heard->values, (std::vector<uint32_t>{1, 4, 3}));
  // A removed map no longer counts, though the mirror announces the removal while it holds it.
  ASSERT_TRUE(p.control(R"({"op": "remove", "id": 1040})"));
  ASSERT_TRUE(runUntil([&] { return poller->worstStatus() == 4; }));
  EXPECT_EQ(heard->values, (std::vector<uint32_t>{1, 4, 3, 4}));
}

TEST_F(StatusPollerTest, WithoutAConnectionNothingIsSent) {
  testing_transport::LoopContext loop;
  testing_transport::CoutCapture quiet;
  ref_ptr<Session> session = new Session;
  ref_ptr<StatusPoller> alone = new StatusPoller(session);
  loop.advance(0);
  EXPECT_FALSE(alone->polling());
  loop.advance(10000);
  EXPECT_FALSE(alone->polling());
  EXPECT_EQ(alone->worstStatus(), 0u);
}

}  // namespace
