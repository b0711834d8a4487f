// Mirrors of a logged-in session against the test server: paged reads with one reset, a change
// announced while the first read runs, notifications in place, dead objects, ordered lists read
// from the back, an error reply to a page, single-object mirrors and commands with their flag.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionPeer.h"
#include "common/mirror/MirrorBudget.h"
#include "message/ReplyStatus.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

struct Kinds {
  explicit Kinds(AMirror* m)
      : sub(m->subscribe([this](unsigned kind, BaseObject* o) {
          kinds.push_back(kind);
          objects.push_back(o);
        })) {}
  std::vector<unsigned> kinds;
  std::vector<BaseObject*> objects;
  ref_ptr<IBase> sub;
};

std::vector<uint32_t> walk(AMirror* m) {
  std::vector<uint32_t> out;
  for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
    out.push_back(o->getId());
  return out;
}

// The ids of a list in the server's order, from the control channel's answer.
std::vector<uint32_t> serverOrder(SessionPeer& p, uint32_t list) {
  std::string answer = p.controlAnswer("{\"op\": \"list\", \"list\": " + std::to_string(list) + "}");
  std::vector<uint32_t> out;
  size_t at = answer.find('[');
  while (at != std::string::npos && at + 1 < answer.size()) {
    char* end = nullptr;
    unsigned long v = std::strtoul(answer.c_str() + at + 1, &end, 10);
    if (end == answer.c_str() + at + 1)
      break;
    out.push_back(uint32_t(v));
    at = answer.find_first_of(",]", end - answer.c_str());
    if (at == std::string::npos || answer[at] == ']')
      break;
  }
  return out;
}

class MirrorPeerTest : public ::testing::Test {
 protected:
  void login(SessionPeer& p) {
    ASSERT_TRUE(p.ready());
    p.connect();
    ASSERT_TRUE(p.runUntilState(2));
  }
};

TEST_F(MirrorPeerTest, ThreePagesThenOneResetThenChangesInPlace) {
  SessionPeer p({"--page-size", "7"}, true);
  login(p);
  AMirror* m = p.session->getListMirror<Device>(15, false);
  Kinds events(m);
  int fresh = 0;
  ref_ptr<IBase> sub = m->addFreshCb([&] { ++fresh; });
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  EXPECT_EQ(events.kinds, (std::vector<unsigned>{enum_change::reset}));
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(m->count(), 20u);
  int pages = 0;
  for (auto const& line : p.incoming()) {
    if (line.find("SYS_TO=[103, 15]") != std::string::npos && line.find("CMD_GETALL") != std::string::npos)
      ++pages;
  }
  EXPECT_EQ(pages, 3);
  // The fields came through: the first device's address, in network order.
  auto* gw = m->findAs<Device>(1100);
  ASSERT_NE(gw, nullptr);
  ASSERT_EQ(gw->addresses.size(), 1u);
  EXPECT_EQ(gw->addresses[0], inet_addr("10.0.0.1"));

  events.kinds.clear();
  events.objects.clear();
  ASSERT_TRUE(p.control(R"({"op": "set", "id": 1100, "fields": {"name": "gateway"}})"));
  ASSERT_TRUE(runUntil([&] { return !events.kinds.empty(); }));
  EXPECT_EQ(events.kinds, (std::vector<unsigned>{enum_change::changed}));
  EXPECT_EQ(events.objects[0], gw);
  EXPECT_EQ(gw->name(), "gateway");

  events.kinds.clear();
  ref_ptr<BaseObject> kept = m->find(1101);
  ASSERT_TRUE(p.control(R"({"op": "remove", "id": 1101})"));
  ASSERT_TRUE(runUntil([&] { return !events.kinds.empty(); }));
  EXPECT_EQ(events.kinds, (std::vector<unsigned>{enum_change::removed}));
  EXPECT_EQ(kept->getId(), BaseObject::noId);
  EXPECT_EQ(m->find(1101), nullptr);
}

TEST_F(MirrorPeerTest, AChangeDuringTheFirstReadIsNotLost) {
  SessionPeer p({"--page-size", "5"});
  login(p);
  // The first two pages of devices wait at the server: the first is let go at once, the second
  // only after the change, so the read is still running when the change is announced.
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})"));
  AMirror* m = p.session->getListMirror<Device>(15, false);
  ASSERT_TRUE(p.runUntilServerSaw("SYS_TO=[103, 15]; bool SYS_REPLYEXP"));
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return m->count() >= 5; }));
  EXPECT_FALSE(m->isFresh());
  // Device 1100 came with the first page; it changes while the rest is still being read.
  ASSERT_TRUE(p.control(R"({"op": "set", "id": 1100, "fields": {"name": "renamed during read"}})"));
  ASSERT_TRUE(p.control(R"({"op": "reset_faults"})"));
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  ASSERT_NE(m->find(1100), nullptr);
  EXPECT_EQ(m->find(1100)->name(), "renamed during read");
  EXPECT_EQ(m->count(), 20u);
}

TEST_F(MirrorPeerTest, OrderedListReadFromTheBackEndsInTheServersOrder) {
  SessionPeer p;
  login(p);
  ASSERT_TRUE(p.control(R"({"op": "faults", "reverse_order": true, "omit_last_cursor": true})"));
  AMirror* m = p.session->getListMirror<DeviceType>(14, true);
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  std::vector<uint32_t> want = serverOrder(p, 14);
  ASSERT_EQ(want.size(), 4u);
  EXPECT_EQ(walk(m), want);
  // A move at the server: the last one goes first.
  ASSERT_TRUE(p.control("{\"op\": \"move\", \"id\": " + std::to_string(want[3]) +
                        ", \"before\": " + std::to_string(want[0]) + "}"));
  std::vector<uint32_t> moved = {want[3], want[0], want[1], want[2]};
  EXPECT_TRUE(runUntil([&] { return walk(m) == moved; }));
  EXPECT_EQ(serverOrder(p, 14), moved);
}

TEST_F(MirrorPeerTest, ErrorReplyToAPageLeavesTheMirrorEmptyFreshAndSaysWhy) {
  SessionPeer p;
  login(p);
  // The page is asked for once more before the read gives up: both answers fail.
  ASSERT_TRUE(p.control(
      R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "overloaded", "cmd": "CMD_GETALL", "path": [103, 16], "count": 2})"));
  AMirror* m = p.session->getListMirror<Network>(16, false);
  int fresh = 0;
  ref_ptr<IBase> sub = m->addFreshCb([&] { ++fresh; });
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(m->count(), 0u);
  EXPECT_NE(std::string(m->readError().c_str()).find("overloaded"), std::string::npos);
  EXPECT_TRUE(m->isStale());
  // The session goes on; a refresh reads the list.
  m->refresh(AMirror::defaultFilter);
  ASSERT_TRUE(runUntil([&] { return !m->isRefreshing(); }));
  EXPECT_EQ(m->count(), 3u);
  EXPECT_TRUE(m->readError().empty());
  EXPECT_EQ(p.session->state(), SessionState::Connected);
}

TEST_F(MirrorPeerTest, SingleObjectMirrorAsksForItsIdOnEveryPage) {
  SessionPeer p;
  login(p);
  ref_ptr<Mirror<Device>> one = new Mirror<Device>;
  one->setMessenger(p.session->messenger());
  one->start(vector<uint32_t>{103, 15}, false, 1105);
  ASSERT_TRUE(runUntil([&] { return one->isFresh(); }));
  EXPECT_EQ(walk(one), (std::vector<uint32_t>{1105}));
  bool asked = false;
  for (auto const& line : p.incoming())
    asked = asked ||
            (line.find("STD_ID=1105") != std::string::npos && line.find("CMD_GETALL") != std::string::npos);
  EXPECT_TRUE(asked);
}

// A list mirrored beside the session's own, as a window or a tool mirrors one over its
// connection, counts against the session's bound, and gives its bytes back when it goes.
TEST_F(MirrorPeerTest, AMirrorOverTheSessionsConnectionCountsAgainstItsBound) {
  SessionPeer p;
  login(p);
  MirrorBudget* budget = p.session->mirrorBudget();
  ref_ptr<Mirror<Device>> devices = new Mirror<Device>;
  devices->setMessenger(p.session->messenger());
  devices->start(vector<uint32_t>{103, 15}, false);
  ASSERT_TRUE(runUntil([&] { return devices->isFresh(); }));
  EXPECT_EQ(devices->budget(), budget);
  ASSERT_GT(devices->heldBytes(), 0u);
  // The session's own lists hold the configuration and more besides.
  ASSERT_GT(budget->held(), devices->heldBytes());
  uint64_t others = budget->held() - devices->heldBytes();
  devices->stop();
  devices = nullptr;
  EXPECT_EQ(budget->held(), others);
}

TEST_F(MirrorPeerTest, CommandCarriesItsFlagAndTheNotificationBringsTheChange) {
  SessionPeer p;
  login(p);
  AMirror* m = p.session->getListMirror<Device>(15, false);
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  ref_ptr<BaseObject> copy = m->createObject();
  m->copyObject(copy, m->find(1102));
  copy->setName("edited");
  bool replied = false;
  ref_ptr<IBase> handle = m->sendCommand(
      ob::CMD_SETOBJ, [&](ob::message const& reply) { replied = !ob::isErrorReply(reply); }, copy, false);
  ASSERT_NE(handle.get(), nullptr);
  // The mirror changes only when the server says so.
  EXPECT_NE(m->find(1102)->name(), "edited");
  ASSERT_TRUE(runUntil([&] { return replied && m->find(1102)->name() == "edited"; }));
  bool flagSeen = false;
  for (auto const& line : p.incoming()) {
    // The test server names field 0x1003EA by its namespace and number.
    if (line.find("CMD_SETOBJ") != std::string::npos)
      flagSeen = line.find("bool zorv::1002=false") != std::string::npos;
  }
  EXPECT_TRUE(flagSeen);
}

TEST_F(MirrorPeerTest, MalformedRecordsAndDuplicatedRepliesLeaveTheSessionWorking) {
  SessionPeer p;
  login(p);
  ASSERT_TRUE(p.control(R"({"op": "twice", "cmd": "CMD_GETALL"})"));
  AMirror* m = p.session->getListMirror<Service>(17, false);
  Kinds events(m);
  ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
  ASSERT_TRUE(p.control(R"({"op": "inject", "what": "malformed", "variant": "truncated", "to": [1001]})"));
  ASSERT_TRUE(p.control(R"({"op": "inject", "what": "malformed", "variant": "badkind", "to": [1001]})"));
  ASSERT_TRUE(p.control(R"({"op": "set", "id": 1200, "fields": {"name": "after the noise"}})"));
  ASSERT_TRUE(runUntil([&] { return m->find(1200) && m->find(1200)->name() == "after the noise"; }));
  EXPECT_EQ(events.kinds.front(), enum_change::reset);
  EXPECT_EQ(m->count(), 28u);
  EXPECT_EQ(p.session->state(), SessionState::Connected);
}

}  // namespace
