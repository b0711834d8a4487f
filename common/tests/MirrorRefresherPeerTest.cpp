// Mirrors and the refresher outside the login, against the test server: a page whose reply
// never comes ends the read at the page time-out like an error reply (a refresher waiting for
// the first read goes on, a refresh keeps every object), and the next refresh runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SessionPeer.h"
#include "common/types/Device.h"

using namespace testing_session;
using testing_transport::CoutCapture;
using testing_transport::runUntil;

namespace {

// Counts the events of one mirror by kind.
struct Events {
  int added = 0, changed = 0, removed = 0, reset = 0;
  EnumCallback callback() {
    return [this](unsigned what, BaseObject*) {
      if (what == enum_change::added)
        ++added;
      else if (what == enum_change::changed)
        ++changed;
      else if (what == enum_change::removed)
        ++removed;
      else
        ++reset;
    };
  }
};

class MirrorRefresherPeerTest : public ::testing::Test {
 protected:
  // A logged-in session whose login traffic has settled.
  SessionPeer& start() {
    peer_.emplace();
    SessionPeer& p = *peer_;
    EXPECT_TRUE(p.ready());
    p.connect();
    EXPECT_TRUE(p.runUntilState(2));
    // The SNMP profiles start loading with the connected state.
    AMirror* profiles = p.session->getListMirror<SnmpProfile>(58, false);
    EXPECT_TRUE(profiles && runUntil([&] { return profiles->isFresh(); }));
    return p;
  }
  // Moves the virtual clock on by ms in keep-alive periods, each keep-alive answered before the
  // next (the server is alive; only the one page goes unanswered).
  void passTime(SessionPeer& p, uint32_t ms) {
    while (ms) {
      uint32_t step = ms < Session::keepaliveMs ? ms : Session::keepaliveMs;
      p.loop.advance(step);
      ASSERT_TRUE(runUntil([&] { return p.session->unansweredKeepalives() == 0; }));
      ms -= step;
    }
  }

  std::optional<SessionPeer> peer_;
};

TEST_F(MirrorRefresherPeerTest, AFirstReadNeverAnsweredEndsAtTheTimeOutAndTheRefresherGoesOn) {
  SessionPeer& p = start();
  // The page is asked for once more after its time-out; that goes unanswered too.
  ASSERT_TRUE(p.control(R"({"op": "drop", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})"));
  CoutCapture log;
  AMirror* devices = p.session->getListMirror<Device>(15, false);
  ASSERT_NE(devices, nullptr);
  ref_ptr<MirrorRefresher> refresher = new MirrorRefresher;
  Events events;
  refresher->add(devices, events.callback());
  int done = 0;
  refresher->start([&] { ++done; });
  ASSERT_TRUE(p.runUntilServerLogged("dropped reply"));
  passTime(p, AMirror::pageTimeoutMs - 1);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(devices->isRefreshing());
  p.loop.advance(1);
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(p.settle());
  passTime(p, AMirror::pageTimeoutMs - 1);
  EXPECT_TRUE(devices->isRefreshing());
  p.loop.advance(1);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(devices->isFresh());
  EXPECT_FALSE(devices->isRefreshing());
  EXPECT_EQ(devices->count(), 0u);
  EXPECT_EQ(devices->readError(), string("std failure: timeout (13)"));
  EXPECT_NE(log.text().find("onGetall: std failure: timeout (13)"), std::string::npos);
  // The next refresh runs, and the listener the refresher connected hears what it brings.
  devices->refresh(AMirror::defaultFilter);
  EXPECT_TRUE(devices->isRefreshing());
  ASSERT_TRUE(runUntil([&] { return !devices->isRefreshing(); }));
  EXPECT_EQ(devices->readError(), string());
  EXPECT_EQ(devices->count(), 20u);
  EXPECT_EQ(events.added, 20);
  EXPECT_EQ(events.reset, 0);
  EXPECT_EQ(p.reports.back().state, 2);
}

TEST_F(MirrorRefresherPeerTest, ARefreshNeverAnsweredKeepsTheObjectsAndALateReplyIsIgnored) {
  SessionPeer& p = start();
  AMirror* devices = p.session->getListMirror<Device>(15, false);
  ASSERT_TRUE(devices && runUntil([&] { return devices->isFresh() && !devices->isRefreshing(); }));
  ASSERT_EQ(devices->count(), 20u);
  Events events;
  ref_ptr<IBase> listening = devices->subscribe(events.callback());
  // The page is asked for once more after its time-out; that reply is held too.
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})"));
  CoutCapture log;
  devices->refresh(AMirror::defaultFilter);
  ASSERT_TRUE(p.runUntilServerLogged("held reply"));
  passTime(p, AMirror::pageTimeoutMs - 1);
  EXPECT_TRUE(devices->isRefreshing());
  p.loop.advance(1);
  EXPECT_TRUE(devices->isRefreshing());
  ASSERT_TRUE(p.settle());
  passTime(p, AMirror::pageTimeoutMs - 1);
  EXPECT_TRUE(devices->isRefreshing());
  p.loop.advance(1);
  EXPECT_FALSE(devices->isRefreshing());
  EXPECT_TRUE(devices->isStale());
  EXPECT_EQ(devices->readError(), string("std failure: timeout (13)"));
  EXPECT_EQ(devices->count(), 20u);
  // No object was read again, yet none is taken for gone.
  EXPECT_EQ(events.removed, 0);
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o))
    EXPECT_EQ(o->flags() & BaseObject::staleFlag, 0u) << o->getId();
  // The held page comes too late: it changes nothing.
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  EXPECT_TRUE(p.settle());
  EXPECT_EQ(events.added + events.changed + events.removed + events.reset, 0);
  EXPECT_FALSE(devices->isRefreshing());
  // The next refresh runs to its end.
  devices->refresh(AMirror::defaultFilter);
  ASSERT_TRUE(runUntil([&] { return !devices->isRefreshing(); }));
  EXPECT_EQ(devices->readError(), string());
  EXPECT_EQ(devices->count(), 20u);
  EXPECT_EQ(events.removed, 0);
}

}  // namespace
