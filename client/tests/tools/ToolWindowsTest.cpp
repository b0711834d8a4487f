// The traceroute, ping and scan windows against the test server's probe service: hop rows per
// reply kind along routes given as data, the summary line with losses, replies that come after
// Stop (or Stop and Start), the window keys, the probe's path through an agent; the ping
// summary's arithmetic from replies handed to a window without a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ToolsTesting.h"
#include "base/Text.h"
#include "client/object/ObjectTable.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/tools/PingWindow.h"
#include "client/tools/ProbeRequest.h"
#include "client/tools/ScanWindow.h"
#include "client/tools/TracerouteWindow.h"
#include "common/convert/text/AddressText.h"
#include "gui/table/Table.h"
#include "gui/window/Window.h"
#include "message/Ids.h"
#include "platform/Clock.h"
#include "platform/WinUser.h"

namespace toolwindowstest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

uint32_t ip(char const* text) {
  uint32_t address = 0;
  EXPECT_TRUE(parseIpv4Address(text, address));
  return address;
}

std::string hopText(TracerouteHop const* h) {
  return formatString("%u %s %s", h->hop, formatIpv4Address(h->address).c_str(), h->time.c_str()).c_str();
}

std::vector<std::string> hopRows(TracerouteWindow* w) {
  std::vector<std::string> rows;
  LocalEnum<TracerouteHop>* hops = w->hops();
  for (BaseObject* o = hops->next(nullptr); o; o = hops->next(o))
    rows.push_back(hopText(static_cast<TracerouteHop*>(o)));
  return rows;
}

std::vector<std::string> pingRows(PingWindow* w) {
  std::vector<std::string> rows;
  LocalEnum<PingReply>* replies = w->replies();
  for (BaseObject* o = replies->next(nullptr); o; o = replies->next(o)) {
    auto* r = static_cast<PingReply*>(o);
    rows.push_back(formatString("%s %s %u %u %s", formatIpv4Address(r->address).c_str(), r->time.c_str(),
                                r->size, r->ttl, r->status.c_str())
                       .c_str());
  }
  return rows;
}

class ToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.startTools()); }
  bool route(std::string const& json) { return p.peer->control("{\"op\": \"route\", " + json + "}"); }
  ToolPeer p;
};

using TracerouteWindowTest = ToolWindowTest;

TEST_F(TracerouteWindowTest, HopRowsPerReplyKindAlongRoutes) {
  struct Case {
    std::string route;  // empty: none
    std::vector<std::string> rows;
  };
  Case const cases[] = {
      {"", {"1 10.0.1.13 < 1ms"}},
      {"\"hops\": [\"10.0.0.1\", null, \"10.0.0.2\"], \"reach\": true, \"rtt_ms\": 3",
       {"1 10.0.0.1 3 ms", "2 0.0.0.0 timeout", "3 10.0.0.2 3 ms", "4 10.0.1.13 3 ms"}},
      // A lost probe is an error reply: its row holds the error text and the trace goes on.
      {"\"hops\": [\"10.0.0.1\", \"10.0.0.2\"], \"reach\": true, \"rtt_ms\": 0, \"lose\": [2]",
       {"1 10.0.0.1 < 1ms", "2 0.0.0.0 timeout (13)", "3 10.0.1.13 < 1ms"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.route);
    ASSERT_TRUE(c.route.empty()
                    ? p.peer->control("{\"op\": \"route\", \"target\": \"10.0.1.13\", \"remove\": true}")
                    : route("\"target\": \"10.0.1.13\", " + c.route));
    ref_ptr<TracerouteWindow> w = new TracerouteWindow(p.session, ip("10.0.1.13"));
    EXPECT_EQ(w->frame().title(), "Traceroute 10.0.1.13");
    ASSERT_TRUE(runUntil([&] { return w->frame().status() == "done"; }));
    EXPECT_EQ(hopRows(w), c.rows);
    EXPECT_EQ(w->ttl(), -1);
    w->close();
  }
}

TEST_F(TracerouteWindowTest, UnreachedTargetEndsAfterTtl255) {
  ASSERT_TRUE(route("\"target\": \"10.0.1.14\", \"hops\": [\"10.0.0.1\"], \"reach\": false"));
  ref_ptr<TracerouteWindow> w = new TracerouteWindow(p.session, ip("10.0.1.14"));
  ASSERT_TRUE(runUntil([&] { return w->frame().status() == "done"; }));
  std::vector<std::string> rows = hopRows(w);
  ASSERT_EQ(rows.size(), 255u);
  EXPECT_EQ(rows[0], "1 10.0.0.1 < 1ms");
  EXPECT_EQ(rows[1], "2 0.0.0.0 timeout");
  EXPECT_EQ(rows[254], "255 0.0.0.0 timeout");
  w->close();
}

TEST_F(TracerouteWindowTest, RepliesAfterStopAddNoRowAndOpeningAgainRaises) {
  // The first probe's reply is held by the server until released.
  ASSERT_TRUE(p.peer->control("{\"op\": \"hold\", \"path\": [22], \"count\": 1}"));
  openTraceroute(p.session, ip("10.0.1.13"));
  platform::pumpUntilIdle();
  auto* w = p.window<TracerouteWindow>("traceroute", ip("10.0.1.13"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frame().status(), "tracing...");
  w->stop();
  EXPECT_EQ(w->frame().status(), "done");
  ASSERT_TRUE(p.peer->controlAnswer("{\"op\": \"release\"}").find("\"released\": 1") != std::string::npos);
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_TRUE(hopRows(w).empty());
  // Stop and Start: the held reply of the first trace adds nothing to the second.
  ASSERT_TRUE(p.peer->control("{\"op\": \"hold\", \"path\": [22], \"count\": 1}"));
  w->start();
  w->stop();
  w->start();
  ASSERT_TRUE(runUntil([&] { return w->frame().status() == "done"; }));
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(hopRows(w), std::vector<std::string>{"1 10.0.1.13 < 1ms"});
  // Opening it again raises the window and starts nothing; its activation puts the focus into
  // the form.
  SetFocus(nullptr);
  openTraceroute(p.session, ip("10.0.1.13"));
  platform::pumpUntilIdle();
  EXPECT_EQ(p.window<TracerouteWindow>("traceroute", ip("10.0.1.13")), w);
  HWND form = static_cast<IWindow*>(w->form()->getInterface(iid::window))->getHandle();
  EXPECT_TRUE(GetFocus() == form || IsChild(form, GetFocus()));
  EXPECT_EQ(hopRows(w).size(), 1u);
  EXPECT_EQ(w->frame().status(), "done");
}

TEST_F(TracerouteWindowTest, ProbePathThroughAnAgent) {
  struct Case {
    uint32_t agent;
    std::vector<uint32_t> path;
  };
  Case const cases[] = {{0, {22}}, {0xFFFFFFFF, {22}}, {5, {103, 78, 5, 22}}};
  for (Case const& c : cases) {
    ob::message m = makeProbeRequest(c.agent, 1, 2, 3, 4);
    vector<uint32_t> path = m.get<ob::U32Array>(ob::SYS_TO, vector<uint32_t>());
    EXPECT_EQ(std::vector<uint32_t>(path.begin(), path.end()), c.path);
    EXPECT_EQ(m.get<ob::U32>(ob::SYS_CMD, 0u), 0x70001u);
    EXPECT_EQ(m.get<ob::U32>(5, 0u), 4u);
  }
  // Through a router-system device the server relays; through a plain one it refuses, and the
  // trace goes on past the refusal rows.
  uint32_t relay = p.add<Device>("Device", "relay", "{\"qendrova\": true}");
  ref_ptr<TracerouteWindow> w = new TracerouteWindow(p.session, 0);
  w->setAgent(relay);
  w->start();
  ASSERT_TRUE(runUntil([&] { return w->frame().status() == "done"; }));
  EXPECT_EQ(hopRows(w), std::vector<std::string>{"1 0.0.0.0 < 1ms"});
  w->close();
}

// The forms name their units: the traceroute's timeout in ms, the ping's interval in ms and its
// packet size in bytes.
TEST_F(TracerouteWindowTest, FormsNameTheirUnits) {
  auto units = [](TopWindow* top) {
    std::vector<std::string> out;
    for (formtyping::ShownRow const& row : formtyping::rowsUnder(top->getWindow()))
      out.push_back(row.name + (row.unit.empty() ? "" : " " + row.unit));
    return out;
  };
  ref_ptr<TracerouteWindow> trace = new TracerouteWindow(p.session, ip("10.0.1.13"));
  trace->stop();
  trace->frame().top()->getWindow()->show(true);
  platform::pumpUntilIdle();
  EXPECT_EQ(units(trace->frame().top()),
            (std::vector<std::string>{"From", "To", "Packet Size", "Timeout ms"}));
  trace->close();
  ref_ptr<PingWindow> ping = new PingWindow(p.session, ip("10.0.1.13"));
  ping->stop();
  ping->frame().top()->getWindow()->show(true);
  platform::pumpUntilIdle();
  std::vector<std::string> shown = units(ping->frame().top());
  for (char const* row : {"Interval ms", "Packet Size bytes", "TTL"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), row), shown.end()) << row;
  ping->close();
}

using PingWindowTest = ToolWindowTest;

TEST_F(PingWindowTest, SummaryWithALossAgainstTheServer) {
  ASSERT_TRUE(route("\"target\": \"10.0.1.13\", \"hops\": [\"10.0.0.1\"], \"rtt_ms\": 2, \"lose\": [2]"));
  platform::ScopedVirtualClock clock(platform::tickUs());
  ref_ptr<PingWindow> w = new PingWindow(p.session, ip("10.0.1.13"));
  EXPECT_EQ(w->frame().title(), "Ping 10.0.1.13");
  for (uint32_t sent = 1; sent <= 4; ++sent) {
    ASSERT_TRUE(runUntil([&] { return w->replies()->count() == sent; })) << sent;
    EXPECT_EQ(w->pendingCount(), 0u);
    if (sent < 4)
      clock->advanceMs(1000);
  }
  EXPECT_EQ(pingRows(w), (std::vector<std::string>{"10.0.1.13 2 ms 56 63 ", "0.0.0.0  0 0 timeout (13)",
                                                   "10.0.1.13 2 ms 56 63 ", "10.0.1.13 2 ms 56 63 "}));
  EXPECT_EQ(w->frame().status(),
            "4 transmitted, 3 received, 25% packet loss, round trip min/avg/max = 2/2.0/2 ms");
  // Stop, then a tick that was due: nothing more is sent.
  w->stop();
  clock->advanceMs(5000);
  platform::pumpUntilIdle();
  EXPECT_EQ(w->transmitted(), 4u);
  // Start clears rows and counters.
  w->start();
  ASSERT_TRUE(runUntil([&] { return w->replies()->count() == 1; }));
  EXPECT_EQ(w->frame().status(),
            "1 transmitted, 1 received, 0% packet loss, round trip min/avg/max = 2/2.0/2 ms");
  w->close();
}

// The list keeps its newest reply in view as replies come, and the "Name" of an address names
// each name the server knows once (the device gw: its DNS name, then its own name, which is also
// its SNMP system name).
TEST_F(PingWindowTest, NewestReplyInViewAndEachNameOnce) {
  platform::ScopedVirtualClock clock(platform::tickUs());
  ref_ptr<PingWindow> w = new PingWindow(p.session, ip("10.0.0.1"));
  Window* top = w->frame().top()->getWindow();
  top->setRect(nullptr, Rect(0, 0, 500, 330), 0);
  top->show(true);
  w->frame().top()->layout();
  platform::pumpUntilIdle();
  Table* t = w->frame().table();
  ASSERT_TRUE(t);
  ASSERT_GT(t->visibleRows(), 0);
  uint32_t total = uint32_t(t->visibleRows()) + 6;
  for (uint32_t sent = 1; sent <= total; ++sent) {
    ASSERT_TRUE(runUntil([&] { return w->replies()->count() == sent; })) << sent;
    platform::pumpUntilIdle();
    EXPECT_LT(t->displayedCount() - 1, t->firstShown() + t->visibleRows())
        << "reply " << sent << " out of view";
    if (sent < total)
      clock->advanceMs(1000);
  }
  w->stop();
  ObjectTableColumn* name = nullptr;
  LocalEnum<ObjectTableColumn>* columns = w->frame().objectTable()->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
    if (c->name() == "Name")
      name = static_cast<ObjectTableColumn*>(c);
  }
  ASSERT_TRUE(name);
  BaseObject* row = w->replies()->next(nullptr);
  ASSERT_TRUE(row);
  auto text = [&] { return std::string(name->value->text(row).c_str()); };
  // Each answer shows once it came: wait for all three kinds to have answered.
  ASSERT_TRUE(runUntil([&] { return text() == "gw.example.lan, gw"; })) << text();
  w->close();
}

TEST_F(PingWindowTest, RepliesAfterStopOrRestartAddNoRow) {
  platform::ScopedVirtualClock clock(platform::tickUs());
  ASSERT_TRUE(p.peer->control("{\"op\": \"hold\", \"path\": [22], \"count\": 2}"));
  openPing(p.session, ip("10.0.1.15"));
  platform::pumpUntilIdle();
  auto* w = p.window<PingWindow>("ping", ip("10.0.1.15"));
  ASSERT_NE(w, nullptr);
  w->stop();
  w->start();
  w->stop();
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(w->replies()->count(), 0u);
  w->start();
  ASSERT_TRUE(runUntil([&] { return w->replies()->count() == 1; }));
  platform::pumpUntilIdle();
  EXPECT_EQ(w->replies()->count(), 1u);
  openPing(p.session, ip("10.0.1.15"));
  EXPECT_EQ(p.window<PingWindow>("ping", ip("10.0.1.15")), w);
}

// A reply as the server sends it: an answer with time, TTL and size, or an error.
ob::message answer(uint32_t address, uint32_t time) {
  ob::message m;
  m.set<ob::U32>(probeReplyAddress, address);
  m.set<ob::U32>(probeReplyTime, time);
  m.set<ob::U32>(probeReplyTtl, 60);
  m.set<ob::U32>(probeReplySize, 64);
  return m;
}

ob::message failure(uint32_t address) {
  ob::message m;
  m.set<ob::U32>(probeReplyAddress, address);
  m.set<ob::U32>(ob::SYS_STATUS, ob::STATUS_ERROR);
  m.set<ob::U32>(ob::SYS_ERRNO, ob::ERROR_TIMEOUT);
  m.set<ob::String>(ob::SYS_ERRSTR, string("timeout"));
  return m;
}

TEST_F(PingWindowTest, SummaryArithmeticWithoutASession) {
  platform::ScopedVirtualClock clock(platform::tickUs());
  struct Case {
    uint32_t probes;
    std::vector<long long> times;  // -1: an error reply
    std::string summary;
    std::string lastRow;
  };
  Case const cases[] = {
      {4,
       {1, 2, 3},
       "4 transmitted, 3 received, 25% packet loss, round trip min/avg/max = 1/2.0/3 ms",
       "10.0.0.9 3 ms 64 60 "},
      {1, {}, "1 transmitted, 0 received, 100% packet loss, round trip min/avg/max = 0/0.0/0 ms", ""},
      {2,
       {5, 0, 7},
       "2 transmitted, 3 received, 0% packet loss, round trip min/avg/max = 0/4.0/7 ms",
       "10.0.0.9 7 ms 64 60 "},
      {3,
       {0, -1},
       "3 transmitted, 1 received, 67% packet loss, round trip min/avg/max = 0/0.0/0 ms",
       "10.0.0.9  0 0 timeout (13)"},
      // The sum passes 32 bits.
      {2,
       {0xFFFFFFF0LL, 0x20},
       "2 transmitted, 2 received, 0% packet loss, round trip min/avg/max = 32/2147483656.0/4294967280 ms",
       "10.0.0.9 32 ms 64 60 "},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.summary);
    ref_ptr<PingWindow> w = new PingWindow(nullptr, 0);
    w->start();  // unconnected: the probe counts, nothing is sent
    for (uint32_t i = 1; i < c.probes; ++i)
      w->tick();
    for (long long t : c.times)
      w->onReply(t < 0 ? failure(ip("10.0.0.9")) : answer(ip("10.0.0.9"), uint32_t(t)));
    EXPECT_EQ(std::string(w->summary().c_str()), c.summary);
    std::vector<std::string> rows = pingRows(w);
    EXPECT_EQ(rows.empty() ? std::string() : rows.back(), c.lastRow);
    w->close();
  }
  ref_ptr<PingWindow> w = new PingWindow(nullptr, 0);
  w->start();
  w->onReply(answer(ip("10.0.0.9"), 0));
  EXPECT_EQ(pingRows(w), std::vector<std::string>{"10.0.0.9 <1 ms 64 60 "});
  w->close();
}

TEST(ScanWindowTest, OpensEmptyAndRaisesOnTheSecondOpen) {
  ToolPeer p;
  ASSERT_TRUE(p.startTools());
  openScan(p.session, ip("10.0.1.13"));
  platform::pumpUntilIdle();
  auto* w = p.window<ScanWindow>("scan", ip("10.0.1.13"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->rows()->count(), 0u);
  EXPECT_EQ(w->frame().title(), "Scan");
  // Start and Stop do nothing: they are greyed and the status bar says why. A second open raises
  // the first window.
  for (int item : {ToolFrame::startItem, ToolFrame::stopItem})
    EXPECT_FALSE(w->frame().toolbar()->getItem(item)->enabled) << item;
  EXPECT_TRUE(w->frame().toolbar()->getItem(ToolFrame::closeItem)->enabled);
  EXPECT_EQ(w->frame().status(), "scanning is not available in this version");
  w->frame().toolbar()->click(ToolFrame::startItem);
  w->frame().toolbar()->click(ToolFrame::stopItem);
  openScan(p.session, ip("10.0.1.13"));
  platform::pumpUntilIdle();
  EXPECT_EQ(p.window<ScanWindow>("scan", ip("10.0.1.13")), w);
  EXPECT_EQ(w->rows()->count(), 0u);
  w->frame().toolbar()->click(ToolFrame::closeItem);
  platform::pumpUntilIdle();
  EXPECT_EQ(p.window<ScanWindow>("scan", ip("10.0.1.13")), nullptr);
}

// The window opens big enough for its controls: its empty form gave it no width, so it opened
// narrower than its table's columns and its toolbar.
TEST(ScanWindowTest, OpensWideEnoughForItsColumnsAndToolbar) {
  ToolPeer p;
  ASSERT_TRUE(p.startTools());
  openScan(p.session, ip("10.0.1.14"));
  platform::pumpUntilIdle();
  auto* w = p.window<ScanWindow>("scan", ip("10.0.1.14"));
  ASSERT_NE(w, nullptr);
  HWND frame = w->frame().top()->getWindow()->getHandle();
  ASSERT_TRUE(IsWindowVisible(frame));
  RECT client{}, table{}, bar{};
  GetClientRect(frame, &client);
  Table* t = w->frame().table();
  ASSERT_NE(t, nullptr);
  GetClientRect(t->getWindow()->getHandle(), &table);
  EXPECT_GE(table.right - table.left, t->columns()->totalWidth());
  EXPECT_GE(table.bottom - table.top, t->headerHeight() + 5 * Table::rowHeight);
  // "Start", "Stop" and "Close" one under the other, all inside the toolbar.
  Toolbar* toolbar = w->frame().toolbar();
  GetClientRect(toolbar->getWindow()->getHandle(), &bar);
  Rect start = toolbar->itemRect(ToolFrame::startItem), close = toolbar->itemRect(ToolFrame::closeItem);
  EXPECT_EQ(close.left, start.left);
  EXPECT_LE(close.right, bar.right);
  EXPECT_LE(close.bottom, bar.bottom);
  EXPECT_GE(client.right - client.left, t->columns()->totalWidth());
  w->close();
  platform::pumpUntilIdle();
}

}  // namespace toolwindowstest
