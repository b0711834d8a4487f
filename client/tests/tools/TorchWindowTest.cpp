// The traffic monitor window against the test server's scripted torch jobs: the start's fields
// per settings, the result rows of each poll (rows gone from the router's list leave the table),
// the stop, the chart pages per breakdown flags, a forced start and an error reply.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ToolsTesting.h"
#include "client/object/ObjectTable.h"
#include "client/tools/TorchWindow.h"
#include "common/types/Device.h"
#include "common/types/QendrovaTorch.h"
#include "gui/table/Table.h"
#include "gui/view/EnumComboView.h"
#include "platform/Clock.h"

namespace torchwindowtest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

class TorchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    device = p.add<Device>("Device", "edge-t", "{\"qendrova\": true}");
    ASSERT_NE(device, BaseObject::noId);
  }
  bool script(std::string const& steps) {
    return p.peer->control("{\"op\": \"script\", \"job\": \"torch\", \"device\": " + std::to_string(device) +
                           ", \"steps\": " + steps + "}");
  }
  std::string jobs() { return p.peer->controlAnswer("{\"op\": \"jobs\"}"); }
  static std::string rows(TorchWindow* w) {
    std::string out;
    for (BaseObject* o = w->results()->next(nullptr); o; o = w->results()->next(o)) {
      auto* r = static_cast<QendrovaTorch*>(o);
      out += std::to_string(r->getId()) + ":" + std::to_string(r->ethProto) + "/" +
             std::to_string(r->txBytes) + "/" + std::to_string(r->totalBytes) + " ";
    }
    return out;
  }

  ToolPeer p;
  uint32_t device = 0;
};

TEST_F(TorchWindowTest, PollsScriptedRowsAndStops) {
  ASSERT_TRUE(
      script("[[{\"id\": 1, \"ethProto\": 2048, \"txBytes\": 100, \"rxBytes\": 20}, {\"id\": 2, "
             "\"ethProto\": 2054}],"
             " [{\"id\": 2, \"ethProto\": 2054, \"txBytes\": 7}]]"));
  platform::ScopedVirtualClock clock(platform::tickUs());
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), BaseObject::noId);
  EXPECT_FALSE(w->running());
  EXPECT_EQ(std::string(w->title().c_str()), "Torch");
  TorchSettings* s = w->settings();
  s->average = 3;
  s->byVlan = false;
  // 10.0.0.0/8, addresses in network order.
  s->src[0] = 0x0000000A;
  s->src[1] = 0x000000FF;
  w->generalForm()->load();
  w->filterForm()->load();
  ASSERT_TRUE(w->generalForm()->apply(false));
  ASSERT_TRUE(w->filterForm()->apply(false));
  w->start(false);
  EXPECT_EQ(std::string(w->title().c_str()), "Torch edge-t");
  ASSERT_TRUE(runUntil([&] { return w->polls() == 1; }));
  EXPECT_EQ(rows(w.get()), "1:2048/100/120 2:2054/0/0 ");
  std::string j = jobs();
  for (char const* field : {"\"1\": 4294967295", "\"104\": false", "\"107\": true", "\"108\": false",
                            "\"8\": 3", "\"9\": 256", "\"12\": 65535", "\"2\": 10", "\"3\": 255",
                            "\"22\": 255", "\"23\": 4294967295", "\"16646161\": 3000"})
    EXPECT_NE(j.find(field), std::string::npos) << field << " in " << j;
  // The next poll: the row the router no longer lists leaves.
  clock->advanceMs(1000);
  ASSERT_TRUE(runUntil([&] { return w->polls() == 2; }));
  EXPECT_EQ(rows(w.get()), "2:2054/7/7 ");
  w->stop();
  EXPECT_FALSE(w->running());
  ASSERT_TRUE(runUntil([&] { return jobs().find("\"running\": false") != std::string::npos; }));
  // The rows stay after the stop, and no poll follows.
  clock->advanceMs(3000);
  platform::pumpUntilIdle();
  EXPECT_EQ(w->polls(), 2u);
  EXPECT_EQ(rows(w.get()), "2:2054/7/7 ");
  w->close();
}

TEST_F(TorchWindowTest, ChartPagesPerFlags) {
  struct Case {
    bool eth, ip, vlan, src, dst, port, dscp, cpu;
    std::vector<std::string> titles;
  };
  Case const cases[] = {
      {true,
       true,
       true,
       true,
       true,
       true,
       false,
       false,
       {"Eth Protocol", "Ip Protocol", "Vlan ID", "Src Address", "Src Port", "Dst Address", "Dst Port"}},
      {false, false, true, false, false, false, true, true, {"Vlan ID", "Dscp", "Cpu"}},
      {false, false, false, false, false, false, false, false, {}},
  };
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), BaseObject::noId);
  for (Case const& c : cases) {
    TorchSettings* s = w->settings();
    s->byEthProto = c.eth, s->byIpProto = c.ip, s->byVlan = c.vlan, s->bySrc = c.src, s->byDst = c.dst;
    s->byPort = c.port, s->byDscp = c.dscp, s->byCpu = c.cpu;
    w->filterForm()->load();
    w->start(false);
    ASSERT_EQ(w->pieTabs()->getTabCount(), int(c.titles.size()));
    ASSERT_EQ(w->barTabs()->getTabCount(), int(c.titles.size()));
    EXPECT_EQ(w->pieCount(), 6 * c.titles.size());
    EXPECT_EQ(w->barCount(), 2 * c.titles.size());
    EXPECT_EQ(w->mainTabs()->getCurrentIndex(), 0);
    ASSERT_TRUE(runUntil([&] { return w->polls() > 0 || !w->running(); }));
  }
  w->close();
}

TEST_F(TorchWindowTest, ForcedStartAndErrorReply) {
  // A map link's monitor starts at once with the link's interface.
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), 12);
  EXPECT_TRUE(w->running());
  ASSERT_TRUE(runUntil([&] { return w->polls() == 1; }));
  EXPECT_NE(jobs().find("\"1\": 12"), std::string::npos) << jobs();
  w->close();
  // A device that is not a router system: the error shows and the window is idle.
  uint32_t plain = p.add<Device>("Device", "plain-t", "{}");
  ASSERT_NE(plain, BaseObject::noId);
  ref_ptr<TorchWindow> e = new TorchWindow(p.session, p.devices->find(plain), 3);
  ASSERT_TRUE(runUntil([&] { return !e->running(); }));
  EXPECT_NE(std::string(e->status().c_str()).find("router-system"), std::string::npos) << e->status().c_str();
  e->close();
}

// Stop, a new start or a close before the start's reply: the router started the job anyway, and
// the reply's id gets the stop; no job is left running and no stop names a job never started.
TEST_F(TorchWindowTest, StopBeforeTheStartReplyStopsTheJobItStarted) {
  auto hold = [&] {
    return p.peer->control("{\"op\": \"hold\", \"cmd\": 1, \"path\": [103, 78, " + std::to_string(device) +
                           ", 45, 5]}");
  };
  auto running = [&] { return jobs().find("\"running\": true") != std::string::npos; };
  // Exactly n jobs stopped.
  auto stopped = [&](size_t n) {
    std::string j = jobs();
    size_t count = 0;
    for (size_t at = j.find("\"running\": false"); at != std::string::npos;
         at = j.find("\"running\": false", at + 1))
      ++count;
    return count == n;
  };
  platform::ScopedVirtualClock clock(platform::tickUs());
  // Stop pressed while the reply is held.
  ASSERT_TRUE(hold());
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), BaseObject::noId);
  w->start(false);
  ASSERT_TRUE(p.settle());
  ASSERT_TRUE(running()) << jobs();
  w->stop();
  EXPECT_FALSE(w->running());
  EXPECT_EQ(w->leftStarts(), 1u);
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(running()) << "the stop waits for the job's id: " << jobs();
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return stopped(1); })) << jobs();
  EXPECT_FALSE(running());
  EXPECT_EQ(w->leftStarts(), 0u);
  EXPECT_EQ(w->polls(), 0u) << "a stopped job is not read";
  // Start again while the first start's reply is held: the first job stops, the second runs.
  ASSERT_TRUE(hold());
  w->start(false);
  w->start(false);
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return w->polls() == 1; }));
  ASSERT_TRUE(runUntil([&] { return stopped(2); })) << jobs();
  EXPECT_TRUE(running());
  EXPECT_TRUE(w->running());
  w->stop();
  ASSERT_TRUE(runUntil([&] { return stopped(3); })) << jobs();
  EXPECT_FALSE(running());
  // The window closed while the reply is held: the job still gets its stop.
  ASSERT_TRUE(hold());
  w->start(false);
  ASSERT_TRUE(p.settle());
  w->close();
  w = nullptr;
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return stopped(4); })) << jobs();
  EXPECT_FALSE(running());
  // No stop went out for a job id the window never had.
  EXPECT_EQ(p.peer->controlAnswer("{\"op\": \"traffic\"}").find("unknown job"), std::string::npos);
}

// The forms under their headings; the table in the router's order, a flow without an IP
// protocol or a VLAN showing empty cells there, not 0; and a window opened without an interface
// says how to begin.
TEST_F(TorchWindowTest, HeadingsTableCellsAndHowToBegin) {
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), BaseObject::noId);
  std::vector<std::string> general = toolstesting::rowLabels(w->generalForm());
  std::vector<std::string> filter = toolstesting::rowLabels(w->filterForm());
  ASSERT_FALSE(general.empty());
  ASSERT_FALSE(filter.empty());
  EXPECT_EQ(general, (std::vector<std::string>{"General", "From", "Interface", "Average"}));
  EXPECT_EQ(filter[0], "Filter");
  EXPECT_EQ(std::string(w->status().c_str()), "choose the interface and press Start");
  Table* table = w->objectTable()->table();
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->strictOrder());
  ASSERT_TRUE(script(
      "[[{\"id\": 1, \"ethProto\": 2048, \"ipProto\": 0, \"vlan\": 0}, {\"id\": 2, \"ethProto\": 2048, "
      "\"ipProto\": 6, \"vlan\": 12}]]"));
  w->start(false);
  ASSERT_TRUE(runUntil([&] { return w->polls() == 1; }));
  ASSERT_EQ(rows(w.get()), "1:2048/0/0 2:2048/0/0 ");
  auto cell = [&](char const* title, uint32_t id) {
    LocalEnum<ObjectTableColumn>* columns = w->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
      if (c->name() == title)
        return std::string(static_cast<ObjectTableColumn*>(c)->value->text(w->results()->find(id)).c_str());
    }
    return std::string("no column");
  };
  EXPECT_EQ(cell("IP Proto", 1), "");
  EXPECT_EQ(cell("Vlan ID", 1), "");
  EXPECT_EQ(cell("IP Proto", 2), "tcp");
  EXPECT_EQ(cell("Vlan ID", 2), "12");
  w->close();
}

TEST_F(TorchWindowTest, OpenRaisesTheDevicesWindow) {
  // The launcher's monitor waits for Start; a second open for the device raises the same window.
  openTorch(p.session, p.devices->find(device), BaseObject::noId);
  TorchWindow* first = p.window<TorchWindow>("torch", device);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->running());
  openTorch(p.session, p.devices->find(device), 5);
  EXPECT_EQ(p.window<TorchWindow>("torch", device), first);
  EXPECT_FALSE(first->running());
  first->close();
  platform::pumpUntilIdle();
  EXPECT_EQ(p.window<TorchWindow>("torch", device), nullptr);
}

TEST_F(TorchWindowTest, InterfaceChoicesFollowTheFromDevice) {
  uint32_t other = p.add<Device>("Device", "edge-v", "{\"qendrova\": true}");
  ASSERT_NE(other, BaseObject::noId);
  for (auto const& [d, rows] :
       {std::pair<uint32_t, std::string>{device, "[{\"id\": 1, \"name\": \"ether1\", \"fields\": {}}]"},
        std::pair<uint32_t, std::string>{other,
                                         "[{\"id\": 2, \"name\": \"wlan1\", \"fields\": {}}, {\"id\": 3, "
                                         "\"name\": \"wlan2\", \"fields\": {}}]"}})
    ASSERT_TRUE(p.peer->control("{\"op\": \"router\", \"device\": " + std::to_string(d) +
                                ", \"table\": \"interfaces\", \"action\": \"add\", \"rows\": " + rows + "}"));
  ref_ptr<TorchWindow> w = new TorchWindow(p.session, p.devices->find(device), BaseObject::noId);
  auto names = [&] {
    std::string out;
    IEnum* e = w->interfaceChoices();
    for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
      out += std::string(e->entryName(o).c_str()) + " ";
    return out;
  };
  ASSERT_TRUE(runUntil([&] { return names() == "ether1 "; })) << names();
  // The user picks the other device in "From".
  auto* from = dynamic_cast<EnumComboView*>(choiceViewOf(w->fromView()));
  ASSERT_NE(from, nullptr);
  ASSERT_TRUE(runUntil([&] { return from->getValue() == device; }));
  from->getCombo()->setSelectedId(other);
  from->onChanged(nullptr);
  ASSERT_TRUE(runUntil([&] { return names() == "wlan1 wlan2 "; })) << names();
  w->deviceChanged(device);
  ASSERT_TRUE(runUntil([&] { return names() == "ether1 "; })) << names();
  w->close();
}

}  // namespace torchwindowtest
