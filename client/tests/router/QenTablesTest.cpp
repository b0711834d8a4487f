// The router-system tables against the test server: the tabs and their lists over their paths,
// a table read anew only when the device's connection comes back, the live refresh of the list
// that can be seen (in its tabs, in the device window, over every device) on the virtual clock,
// the package buttons, the file tree, the list over every device and dynamic rows opening
// read-only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/device/DeviceListViews.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/object/DeviceServices.h"
#include "client/object/ObjectTable.h"
#include "client/router/QenDialogs.h"
#include "client/router/QenLists.h"
#include "client/router/QenPaths.h"
#include "client/router/QenRowTypes.h"
#include "client/router/QenRows.h"
#include "client/router/QenTablesView.h"
#include "client/tests/views/FormRowTyping.h"
#include "common/mirror/LocalEnum.h"
#include "common/types/QendrovaNeighbor.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/Table.h"
#include "gui/view/InfoView.h"
#include "gui/view/OptView.h"
#include "gui/window/TopWindow.h"
#include "platform/Clock.h"
#include "support/ClientPeer.h"

namespace qentablestest {

using clientpeer::ClientPeer;

// Runs the router-system lists, tabs and dialogs against a test server and checks both what they
// show and what the server received. A test typically places rows or device fields on the server,
// opens a panel in the fixture's frame, waits until its mirror is fresh and then compares. Refresh
// tests count get-all requests in the server's traffic log before and after a step and use the
// difference. Such a count holds only once window events are pumped and the session has settled.
constexpr uint32_t gw = 1100;
// A second router system, so that a list over one device can be told from a list over all of them.
constexpr uint32_t ap = 1102;

// Owns the connection to the test server and one top window whose center the tests fill. Panels
// put there get real windows, which matters because refreshing depends on visibility.
class QenTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    for (uint32_t device : {gw, ap})
      ASSERT_TRUE(setDevice(device, "{\"qendrova\": true}"));
    frame_ = createTopWindow(nullptr, "qen", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
    // Sized and shown before a list goes in: a list whose window is hidden does not refresh, and
    // the period tests would then count no reads.
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 720, 520), 0);
    frame_->getWindow()->show(true);
  }
  // Also runs when SetUp stopped at a failed assertion, hence the null checks. The window is
  // destroyed and its pending events are pumped while the reference is still held.
  void TearDown() override {
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Fields of the server's device (a JSON object of fields by name).
  bool setDevice(uint32_t id, std::string const& fields) { return p.set(id, "{\"fields\": " + fields + "}"); }
  // Rows (JSON objects) into the server's table of the device.
  bool rows(uint32_t device, char const* table, std::string const& json, char const* action = "add") {
    // The rows are pasted in unescaped, so they must already be a valid JSON array. The action
    // "reset" with "[]" empties a table between cases.
    return p.peer->control("{\"op\": \"router\", \"device\": " + std::to_string(device) + ", \"table\": \"" +
                           table + "\", \"action\": \"" + action + "\", \"rows\": " + json + "}");
  }
  // The read requests of the path the server has received so far: traffic entries that name the
  // path and the get-all command.
  int reads(vector<uint32_t> const& path) {
    // Must match the log's own spelling, such as "SYS_TO=[103, 78, 7, 20, 0]", including the blank
    // after each comma. The closing bracket keeps a path from matching a longer one that begins
    // with it.
    std::string to = "SYS_TO=[";
    for (uint32_t i = 0; i < path.size(); ++i)
      to += (i ? ", " : "") + std::to_string(path[i]);
    to += "]";
    // Nothing is cleared from the log here, so the count is a running total and callers subtract
    // an earlier one.
    std::string answer = p.peer->controlAnswer("{\"op\": \"traffic\"}");
    int count = 0;
    for (size_t at = answer.find(to); at != std::string::npos; at = answer.find(to, at + 1)) {
      // The nearest "in" before the match counts only if no entry separator lies between them;
      // otherwise it belongs to an earlier entry and this one is not an incoming request.
      size_t begin = answer.rfind("\"in\"", at);
      // The entry ends at the next separator or at the end of the list, whichever is nearer. A
      // search that finds nothing yields npos, the largest value, so min picks the other one.
      size_t end = std::min(answer.find("\"], [", at), answer.find("\"]]", at));
      size_t otherEntry = answer.rfind("], [", at);
      if (begin == std::string::npos || (otherEntry != std::string::npos && otherEntry > begin))
        continue;
      // Looking only within the entry keeps another command on the same path from being counted
      // because a get-all follows it in the log.
      if (answer.substr(at, end - at).find("CMD_GETALL") != std::string::npos)
        ++count;
    }
    return count;
  }
  template <class Panel>
  ref_ptr<Panel> show(Panel* panel) {
    // Taking the reference first keeps the panel alive for the caller even after the frame is
    // given another center. Pumping afterwards lets the layout and the events it raises run before
    // the test looks.
    ref_ptr<Panel> held = panel;
    frame_->setCenter(held);
    frame_->getWindow()->layout();
    platform::pumpUntilIdle();
    return held;
  }
  // Walks the columns in their own order, starting from null and ending at null; tests rely on
  // that order when they look at index 1.
  static std::vector<std::string> columnsOf(ListPanel* list) {
    std::vector<std::string> titles;
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }
  // Both conditions are needed, since a mirror that is being read again has not yet taken in the
  // new answer. A refused read ends fresh too, so a test that cares about failure must look at
  // readErrorCode as well.
  static bool fresh(AMirror* mirror) {
    return testing_transport::runUntil([&] { return mirror->isFresh() && !mirror->isRefreshing(); });
  }

  // Declared before frame_, so the connection outlives the window: members are destroyed in
  // reverse order.
  ClientPeer p;
  ref_ptr<TopWindow> frame_;
};

TEST_F(QenTablesTest, TabsHoldTheTenListsOverTheirPaths) {
  ASSERT_TRUE(
      rows(gw, "interfaces", "[{\"id\": 1, \"name\": \"ether1\"}, {\"id\": 2, \"name\": \"wlan1\"}]"));
  ASSERT_TRUE(rows(gw, "ips", "[{\"id\": 10, \"fields\": {\"device\": 2}}]"));
  ref_ptr<QenTablesView> view = show(new QenTablesView(p.session, frame_, nullptr, gw));
  EXPECT_EQ(view->getTitle(), "Qendrova");
  struct Case {
    char const* tab;
    char const* title;
    QenTable table;
    // The whole mask is compared, so giving a list one more action or taking one away changes its
    // number here.
    uint32_t flags;
  } const cases[] = {
      {"Interface", "Qen Interfaces", QenTable::Interfaces, 1060},
      {"Ip", "Qen Ips", QenTable::Ips, 1070},
      {"Route", "Qen Routes", QenTable::Routes, 1198},
      {"Arp", "Qen Arps", QenTable::Arps, 1198},
      {"Package", "Qen Packages", QenTable::Packages, 1028},
      {"File", "Qen Files", QenTable::Files, 1032},
      {"Neighbor", "Qen Neighbors", QenTable::Neighbors, 1028},
      {"Registration Table", "Qen Registrations", QenTable::Registrations, 1028},
      {"Simple Queue", "Qen Simple Queue", QenTable::SimpleQueues, 1198},
      {"Dhcp Lease", "Qen Dhcp Leases", QenTable::DhcpLeases, 1192},
  };
  // Fatal on a mismatch because the loop uses one index for the cases, the tab titles and the
  // children; their common order is part of what is checked.
  ASSERT_EQ(view->childCount(), 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    Case const& c = cases[i];
    EXPECT_STREQ(QenTablesView::tabTitles[i], c.tab);
    auto* list = dynamic_cast<QenTableView*>(view->child(i));
    ASSERT_TRUE(list) << c.tab;
    EXPECT_EQ(list->getTitle(), c.title);
    EXPECT_EQ(list->featureFlags(), c.flags) << c.tab;
    EXPECT_EQ(list->table()->preferredRows(), 16) << c.tab << ": the size hint of the device tables";
    ASSERT_TRUE(list->collection());
    EXPECT_EQ(list->collection()->path(), qenTablePath(c.table, gw)) << c.tab;
    // Holds for the lists behind the current tab as well: each finishes its first read although
    // only one can be seen.
    EXPECT_TRUE(fresh(list->collection())) << c.tab;
  }
  auto* ips = dynamic_cast<QenIpList*>(view->child(1));
  EXPECT_EQ(columnsOf(ips),
            (std::vector<std::string>{"Flag", "Address", "Network", "Broadcast", "Interface"}));
  EXPECT_EQ(ips->objectTable()->filterCount(), 1u);
  EXPECT_EQ(ips->collection()->count(), 1u);
}

TEST_F(QenTablesTest, OnlyANewConnectionRereadsTheTable) {
  // Starting from a lost connection makes the first step a real change from false to true.
  ASSERT_TRUE(setDevice(gw, "{\"qenConnected\": false}"));
  // The list must open after the client has seen the change; otherwise the late notice could fall
  // into the first step's count.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* d = dynamic_cast<Device*>(p.devices->find(gw));
    return d && !d->qenConnected;
  }));
  ref_ptr<QenIpList> list = show(new QenIpList(frame_, p.session, gw));
  ASSERT_TRUE(fresh(list->collection()));
  vector<uint32_t> path = qenTablePath(QenTable::Ips, gw);
  int before = reads(path);
  // Only the change from disconnected to connected costs a read. Repeating true, renaming the
  // device and losing the connection cost none, so the five steps give 1, 0, 0, 0, 1.
  struct Step {
    char const* fields;
    bool connected;
    int rereads;
  } const steps[] = {
      {"{\"qenConnected\": true}", true, 1}, {"{\"qenConnected\": true, \"sys-name\": \"gw-2\"}", true, 0},
      {"{\"sys-name\": \"gw-3\"}", true, 0}, {"{\"qenConnected\": false}", false, 0},
      {"{\"qenConnected\": true}", true, 1},
  };
  for (Step const& s : steps) {
    ASSERT_TRUE(setDevice(gw, s.fields));
    // Steps that leave the connection as it was pass this wait at once, so it proves nothing about
    // the notice's arrival; settling afterwards is what makes the count meaningful.
    ASSERT_TRUE(testing_transport::runUntil([&] { return list->deviceConnected() == s.connected; }))
        << s.fields;
    ASSERT_TRUE(p.settle());
    ASSERT_TRUE(fresh(list->collection()));
    int now = reads(path);
    EXPECT_EQ(now - before, s.rereads) << s.fields;
    before = now;
  }
}

TEST_F(QenTablesTest, TheShownListRefreshesOnItsPeriod) {
  // Installed before the view opens, so the lists' timers run on this clock and time passes only
  // through advanceMs.
  platform::ScopedVirtualClock clock(uint64_t(1) << 40);
  ref_ptr<QenTablesView> view = show(new QenTablesView(p.session, frame_, nullptr, gw));
  // First reads of all tabs must be over, or a late one would be counted as a periodic read.
  for (uint32_t i = 0; i < view->childCount(); ++i)
    ASSERT_TRUE(fresh(static_cast<ListPanel*>(view->child(i))->collection()));
  vector<uint32_t> interfaces = qenTablePath(QenTable::Interfaces, gw);
  vector<uint32_t> registrations = qenTablePath(QenTable::Registrations, gw);
  vector<uint32_t> queues = qenTablePath(QenTable::SimpleQueues, gw);
  // Interfaces refresh every 1000 ms: 999 gives nothing and 1 more gives the read. Registrations
  // on tab 7 need 10000 ms, so 1000 gives none and the next 9000 completes the period. Queues on
  // tab 8 also take 10000. Hiding the view, or showing routes on tab 2, stops all three.
  struct Step {
    int tab;  // -1: the view hidden
    uint32_t advanceMs;
    int interfaceReads, registrationReads, queueReads;
  } const steps[] = {
      {0, 999, 0, 0, 0},  {0, 1, 1, 0, 0},     {0, 1000, 1, 0, 0},   {7, 1000, 0, 0, 0},
      {7, 9000, 0, 1, 0}, {8, 10000, 0, 0, 1}, {-1, 20000, 0, 0, 0}, {2, 20000, 0, 0, 0},
  };
  int step = 0;
  for (Step const& s : steps) {
    if (s.tab >= 0) {
      view->setActive(true);
      view->selectTab(s.tab);
    } else {
      view->setActive(false);
    }
    platform::pumpUntilIdle();
    // The read a list makes as it comes into sight belongs to the step before the period.
    ASSERT_TRUE(p.settle());
    // Taken after the tab change has settled, so only what the clock causes is left in the
    // differences.
    int i0 = reads(interfaces), r0 = reads(registrations), q0 = reads(queues);
    clock->advanceMs(s.advanceMs);
    platform::pumpUntilIdle();
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(reads(interfaces) - i0, s.interfaceReads) << "step " << step;
    EXPECT_EQ(reads(registrations) - r0, s.registrationReads) << "step " << step;
    EXPECT_EQ(reads(queues) - q0, s.queueReads) << "step " << step;
    ++step;
  }
  auto* shown = dynamic_cast<QenTableView*>(view->child(0));
  view->selectTab(0);
  view->setActive(true);
  // Armed needs both the selected tab and an active view; deactivating the view alone disarms it
  // below.
  EXPECT_TRUE(shown->refreshArmed());
  EXPECT_EQ(shown->refreshPeriodMs(), 1000u);
  view->setActive(false);
  EXPECT_FALSE(shown->refreshArmed());
  // A list that goes while shown takes its timer with it: nothing reads after it.
  view->setActive(true);
  ASSERT_TRUE(shown->refreshArmed());
  // Keeps the list object alive after the view is released, so that its timer state can still be
  // asked.
  ref_ptr<QenTableView> watch = shown;
  // The center is taken out of the frame first, then the window is destroyed and the view's last
  // local reference dropped. Pumping delivers what the destruction queued before the timer is
  // checked.
  frame_->setCenter(nullptr);
  if (auto* window = static_cast<IWindow*>(view->getInterface(iid::window)))
    window->destroy();
  view = nullptr;
  platform::pumpUntilIdle();
  EXPECT_FALSE(watch->refreshArmed()) << "the list's window is gone";
  watch = nullptr;
  int before = reads(interfaces);
  // Five periods of the interface list, so a timer left behind would show up as extra reads.
  clock->advanceMs(5000);
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(reads(interfaces), before);
}

TEST_F(QenTablesTest, AListWhosePathIsRefusedWaitsForTheDevice) {
  // 1101 is no router system: the server has no tables for it.
  constexpr uint32_t plain = 1101;
  platform::ScopedVirtualClock clock(uint64_t(1) << 40);
  ref_ptr<QenTablesView> view = show(new QenTablesView(p.session, frame_, nullptr, plain));
  auto* interfaces = dynamic_cast<QenTableView*>(view->child(0));
  ASSERT_TRUE(interfaces);
  view->selectTab(0);
  view->setActive(true);
  ASSERT_TRUE(fresh(interfaces->collection()));
  // The refusal is a completed read with an error code, which is why the mirror counts as fresh
  // just above.
  ASSERT_EQ(interfaces->collection()->readErrorCode(), ob::ERROR_BRKPATH);
  vector<uint32_t> path = qenTablePath(QenTable::Interfaces, plain);
  ASSERT_TRUE(p.settle());
  int before = reads(path);
  // Moves one period at a time and pumps in between, giving a timer ten separate chances to send a
  // read.
  for (int second = 0; second < 10; ++second) {
    clock->advanceMs(1000);
    platform::pumpUntilIdle();
  }
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(reads(path), before) << "a refused path is not asked again";
  // The device becomes a connected router system: the list reads again and goes on refreshing.
  ASSERT_TRUE(setDevice(plain, "{\"qendrova\": true, \"qenConnected\": true}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return interfaces->deviceConnected(); }));
  ASSERT_TRUE(fresh(interfaces->collection()));
  // A successful reread clears the earlier error code, and periodic refreshing depends on the path
  // being accepted again.
  EXPECT_EQ(interfaces->collection()->readErrorCode(), 0u);
  ASSERT_TRUE(p.settle());
  // Counted anew because connecting has itself caused a read; the difference below is then the
  // single periodic one.
  before = reads(path);
  clock->advanceMs(1000);
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(reads(path) - before, 1);
}

// A list refreshes on its period exactly while it can be seen: its tab the current one, every page
// and tab holding it selected, its window shown. Seen again it reads at once; an empty table or
// a failed read is read again on the next period. Each row opens its list where a person meets
// it, then goes through steps: what is done, the time that passes, the reads of the table's path
// the server receives meanwhile and the rows the list then shows (-1: not looked at).
TEST_F(QenTablesTest, ListsRefreshExactlyWhileTheyCanBeSeen) {
  platform::ScopedVirtualClock clock(uint64_t(1) << 40);
  // Alone: the list by itself, its container's current panel (no other list reads its path).
  enum class Host { Alone, Tabs, DeviceWindow, EveryDevice };
  // HideWindow and ShowWindow act on the device window and so fit only that host. RowByNotice adds
  // a registration on the server and lets the client hear of it by itself.
  enum class Act { None, OwnTab, OtherTab, HideWindow, ShowWindow, RowByNotice };
  // Reads include the one made at once when the step brings the list into sight. With a 1000 ms
  // period, OwnTab followed by 1000 ms therefore gives 2, and ShowWindow followed by 2000 ms gives
  // 3.
  struct Step {
    Act act;
    uint32_t ms;
    int reads;
    int rows;
  };
  struct Case {
    char const* name;
    Host host;
    QenTable table;
    int tab;           // the list's tab in its view
    char const* rows;  // the table's rows on the server before the list opens
    int busy;          // reads the server answers "busy" first
    std::vector<Step> steps;
  };
  char const* const oneInterface = "[{\"id\": 1, \"name\": \"ether1\", \"fields\": {}}]";
  // An empty registration table is read twice in 20000 ms. The row by notice arrives with no read
  // during 9000 ms, and 11000 more complete two further periods. In the busy case both refusals
  // are used up before the steps begin: after 0 ms there are no rows, and the first period's one
  // read brings the row.
  Case const cases[] = {
      {"interfaces shown and empty",
       Host::Tabs,
       QenTable::Interfaces,
       0,
       nullptr,
       0,
       {{Act::None, 5000, 5, 0}}},
      {"interfaces, the server busy twice, then a row",
       Host::Alone,
       QenTable::Interfaces,
       0,
       oneInterface,
       2,
       {{Act::None, 0, 0, 0}, {Act::None, 1000, 1, 1}, {Act::None, 3000, 3, 1}}},
      {"registrations shown and empty, then a row by notice",
       Host::Tabs,
       QenTable::Registrations,
       7,
       nullptr,
       0,
       {{Act::None, 20000, 2, 0}, {Act::RowByNotice, 9000, 0, 1}, {Act::None, 11000, 2, 1}}},
      {"the device window's router page behind another page, the window hidden",
       Host::DeviceWindow,
       QenTable::Interfaces,
       0,
       oneInterface,
       0,
       {{Act::None, 5000, 0, -1},
        {Act::OwnTab, 0, 1, -1},
        {Act::None, 3000, 3, -1},
        {Act::OtherTab, 5000, 0, -1},
        {Act::OwnTab, 1000, 2, -1},
        {Act::HideWindow, 5000, 0, -1},
        {Act::ShowWindow, 2000, 3, -1}}},
      {"registrations over every device",
       Host::EveryDevice,
       QenTable::Registrations,
       2,
       nullptr,
       0,
       {{Act::None, 20000, 2, 0}, {Act::OtherTab, 20000, 0, 0}, {Act::OwnTab, 10000, 2, 0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows still go to gw's own table; only the path the list reads changes.
    uint32_t device = c.host == Host::EveryDevice ? BaseObject::noId : gw;
    if (c.rows) {
      ASSERT_TRUE(rows(gw, c.table == QenTable::Interfaces ? "interfaces" : "registrations", c.rows));
    }
    vector<uint32_t> path = qenTablePath(c.table, device);
    // Set before the list opens, so that its opening read already meets the error. It is limited
    // to get-all on this path, and other requests are answered as usual.
    if (c.busy) {
      std::string to;
      for (uint32_t part : path)
        to += (to.empty() ? "" : ", ") + std::to_string(part);
      ASSERT_TRUE(
          p.peer->control("{\"op\": \"error\", \"errno\": \"ERROR_BUSY\", \"cmd\": \"CMD_GETALL\", "
                          "\"path\": [" +
                          to + "], \"count\": " + std::to_string(c.busy) + "}"));
    }
    // One of view, alone and dialog is set per case, and the code below picks its way by which of
    // them is not null.
    ref_ptr<TabbedObjectView> view;
    ref_ptr<QenTableView> alone;
    ref_ptr<DeviceSettingsDialog> dialog;
    TabbedPane* pages = nullptr;
    // Zero is the other tab for the view over every device, whose list sits on tab 2. A case whose
    // list is itself on tab 0 cannot use OtherTab this way.
    int otherTab = 0;
    int ownTab = c.tab;
    if (c.host == Host::DeviceWindow) {
      ref_ptr<BaseObject> copy = p.copyOf(gw);
      ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
      dialog = new DeviceSettingsDialog(nullptr, p.session, p.devices, objects);
      p.manager->add(static_cast<IBase*>(dialog.get()), "Device", gw, nullptr);
      // The router page becomes available only some time after the window opens, so selecting it
      // before this wait would be too early.
      ASSERT_TRUE(testing_transport::runUntil(
          [&] { return dialog->pages()[DeviceSettingsDialog::Qendrova].available; }));
      pages = dialog->form()->getTabbedPane();
      ASSERT_TRUE(pages);
      // The window opens on another page, which is why the first step of this case expects no
      // reads in 5000 ms.
      ASSERT_EQ(pages->getCurrentIndex(), int(DeviceSettingsDialog::General));
      ownTab = DeviceSettingsDialog::Qendrova;
      otherTab = DeviceSettingsDialog::Polling;
    } else if (c.host == Host::Alone) {
      // Seen before its first read is answered: the read that fails is the one it opened with.
      alone = new QenInterfaceList(frame_, p.session, gw);
      // Made active by hand because no tabbed view does it for a list that stands alone; it must
      // count as seen before it is put into the frame.
      alone->setActive(true);
      ASSERT_TRUE(alone->seen());
      show(alone.get());
      ASSERT_TRUE(fresh(alone->collection()));
    } else {
      if (c.host == Host::Tabs)
        view = show(new QenTablesView(p.session, frame_, nullptr, gw)).get();
      else
        view = show(new QendrovaDevicesView(p.session, frame_, nullptr)).get();
      view->selectTab(c.tab);
      for (uint32_t i = 0; i < view->childCount(); ++i) {
        // Children of other types are passed over, as the view over every device is not assumed to
        // hold only these lists.
        if (auto* list = dynamic_cast<QenTableView*>(view->child(i)))
          ASSERT_TRUE(fresh(list->collection()));
      }
    }
    // Stays null for the device window, whose inner list is not reached from here. Steps of that
    // case must keep rows at -1, since a row check would go through the null pointer.
    QenTableView* list = view ? dynamic_cast<QenTableView*>(view->child(uint32_t(c.tab))) : alone.get();
    if (view || alone) {
      ASSERT_TRUE(list);
      ASSERT_EQ(list->collection()->path(), path);
    }
    platform::pumpUntilIdle();
    ASSERT_TRUE(p.settle());
    int step = 0;
    for (Step const& s : c.steps) {
      // Taken before the action, so a read caused by coming into sight belongs to this step.
      int before = reads(path);
      switch (s.act) {
        case Act::None:
          break;
        case Act::OwnTab:
        case Act::OtherTab: {
          int tab = s.act == Act::OwnTab ? ownTab : otherTab;
          // The device window switches its own pages, whereas the other hosts switch the tabs of
          // their view.
          if (pages)
            pages->select(tab);
          else
            view->selectTab(tab);
          break;
        }
        case Act::HideWindow:
        case Act::ShowWindow:
          dialog->topWindow()->getWindow()->show(s.act == Act::ShowWindow);
          break;
        case Act::RowByNotice:
          ASSERT_TRUE(rows(gw, "registrations", "[{\"id\": 81, \"fields\": {\"radioName\": \"r\"}}]"));
          break;
      }
      platform::pumpUntilIdle();
      ASSERT_TRUE(p.settle());
      // Time goes by in pieces of at most 1000 ms, and each read is answered before the next
      // piece, so several periods are not merged into one. With 0 ms the loop is skipped and only
      // the action counts.
      for (uint32_t ms = 0; ms < s.ms; ms += 1000) {
        clock->advanceMs(std::min<uint32_t>(1000, s.ms - ms));
        platform::pumpUntilIdle();
        ASSERT_TRUE(p.settle());
      }
      if (list) {
        // The row count is compared only after a read still under way has been taken in.
        ASSERT_TRUE(fresh(list->collection()));
      }
      platform::pumpUntilIdle();
      EXPECT_EQ(reads(path) - before, s.reads) << "step " << step;
      if (s.rows >= 0) {
        EXPECT_EQ(int(list->collection()->count()), s.rows) << "step " << step;
      }
      ++step;
    }
    // Everything the case opened is closed and its windows destroyed before the next case, so that
    // no leftover timer adds reads to a path that is used again.
    if (dialog)
      dialog->close();
    frame_->setCenter(nullptr);
    for (IPanel* panel : {static_cast<IPanel*>(view.get()), static_cast<IPanel*>(alone.get())}) {
      // Two of the hosts leave one of these pointers null, and a panel may have no window, so both
      // are checked before destroy.
      if (auto* window = panel ? static_cast<IWindow*>(panel->getInterface(iid::window)) : nullptr)
        window->destroy();
    }
    view = nullptr;
    alone = nullptr;
    platform::pumpUntilIdle();
    // Both tables start empty in the next case, which the cases expecting 0 rows rely on.
    for (char const* table : {"interfaces", "registrations"})
      ASSERT_TRUE(rows(gw, table, "[]", "reset"));
  }
}

TEST_F(QenTablesTest, PackageButtonsSendTheirCommandsForTheSelection) {
  ASSERT_TRUE(
      rows(gw, "packages", "[{\"id\": 51, \"name\": \"system\"}, {\"id\": 52, \"name\": \"wireless\"}]"));
  ref_ptr<QenPackageList> list = show(new QenPackageList(frame_, p.session, gw));
  ASSERT_TRUE(fresh(list->collection()));
  // The buttons act on the selection, so only 52 may appear in the commands, though 51 is in the
  // list too.
  list->table()->selectId(52);
  for (auto const& b : QenPackageList::packageButtons)
    list->onPackageButton(b.item);
  ASSERT_TRUE(p.settle());
  std::string answer = p.peer->controlAnswer("{\"op\": \"router\", \"action\": \"commands\"}");
  // An entry holds device, command and row, in the order sent; [1100, 4, 52] is Enable on the
  // selected package.
  EXPECT_NE(answer.find("[[1100, 4, 52], [1100, 3, 52], [1100, 2, 52], [1100, 1, 52]]"), std::string::npos)
      << answer;
  struct Button {
    int item;
    uint32_t command;
    char const* text;
  } const expected[] = {
      {105, 4, "Enable"}, {106, 3, "Disable"}, {1001, 2, "Uninstall"}, {1002, 1, "Unschedule"}};
  int i = 0;
  for (auto const& b : QenPackageList::packageButtons) {
    EXPECT_EQ(b.item, expected[i].item);
    EXPECT_EQ(b.command, expected[i].command);
    EXPECT_STREQ(b.text, expected[i].text);
    // A non-empty rectangle shows that the button really has a place on the toolbar.
    EXPECT_FALSE(list->objectTable()->toolbar()->itemRect(b.item).isEmpty()) << b.text;
    ++i;
  }
}

// A row command the device refuses shows the reply's error text in an "Error" box; one it takes
// shows nothing.
TEST_F(QenTablesTest, RefusedRowCommandsShowTheError) {
  ASSERT_TRUE(rows(gw, "packages", "[{\"id\": 51, \"name\": \"system\"}]"));
  ref_ptr<QenPackageList> list = show(new QenPackageList(frame_, p.session, gw));
  ASSERT_TRUE(fresh(list->collection()));
  // The recorded boxes are reached through a static call and are not tied to this test's list, so
  // older ones are dropped before counting.
  ClientPeer::dialogs().clear();
  list->sendRowCommand(4, {51});
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_TRUE(ClientPeer::dialogs().empty()) << "a command taken shows nothing";
  list->sendRowCommand(4, {987});
  // The box comes with the server's reply, some time after the command was sent, so the test waits
  // for it.
  ASSERT_TRUE(testing_transport::runUntil([] { return !ClientPeer::dialogs().empty(); }));
  ASSERT_EQ(ClientPeer::dialogs().size(), 1u);
  EXPECT_EQ(ClientPeer::dialogs()[0]->caption, "Error");
  EXPECT_NE(std::string(ClientPeer::dialogs()[0]->text.c_str()).find("unknown row 987"), std::string::npos)
      << ClientPeer::dialogs()[0]->text.c_str();
}

TEST_F(QenTablesTest, FilesFormATreeThatEndsOnCycles) {
  // 1 a directory; 2 in it; 3 and 4 each other's container; 5 in a container nobody has; 6 its own.
  ASSERT_TRUE(rows(gw, "files",
                   "[{\"id\": 1, \"name\": \"d\", \"fields\": {\"type\": 5, \"container\": 0}},"
                   " {\"id\": 2, \"name\": \"d/a.pkg\", \"fields\": {\"type\": 1, \"container\": 1}},"
                   " {\"id\": 3, \"name\": \"x\", \"fields\": {\"container\": 4}},"
                   " {\"id\": 4, \"name\": \"y\", \"fields\": {\"container\": 3}},"
                   " {\"id\": 5, \"name\": \"z\", \"fields\": {\"container\": 77}},"
                   " {\"id\": 6, \"name\": \"s\", \"fields\": {\"container\": 6}}]"));
  ref_ptr<QenFileList> list = show(new QenFileList(frame_, p.session, gw));
  AMirror* files = list->collection();
  ASSERT_TRUE(fresh(files));
  ASSERT_EQ(files->count(), 6u);
  // Only file 2 has a parent. Files 3 and 4 contain each other, 5 names an unknown container and 6
  // names itself; all of them become roots, so walking up the tree always ends.
  struct Case {
    uint32_t id;
    uint32_t parent;
  } const cases[] = {{1, BaseObject::noId}, {2, 1},
                     {3, BaseObject::noId}, {4, BaseObject::noId},
                     {5, BaseObject::noId}, {6, BaseObject::noId}};
  for (Case const& c : cases)
    EXPECT_EQ(files->getParentId(files->find(c.id)), c.parent) << c.id;
  // The image depends on the row's content: the directory, the .pkg file and the file with no type
  // set get three different numbers.
  struct Image {
    uint32_t id;
    uint32_t image;
  } const images[] = {{1, 2115}, {2, 2127}, {3, 2008}};
  for (Image const& i : images)
    EXPECT_EQ(static_cast<QenFileRow*>(files->find(i.id))->imageId(), i.image) << i.id;
}

TEST_F(QenTablesTest, ListsOverEveryDeviceShowTheDevice) {
  ASSERT_TRUE(rows(gw, "queues", "[{\"id\": 71, \"name\": \"q-gw\"}]"));
  ASSERT_TRUE(rows(ap, "queues", "[{\"id\": 72, \"name\": \"q-ap\"}]"));
  ASSERT_TRUE(rows(ap, "registrations", "[{\"id\": 81, \"fields\": {\"radioName\": \"r\"}}]"));
  ref_ptr<QenSimpleQueueList> queues = show(new QenSimpleQueueList(frame_, p.session, BaseObject::noId));
  ASSERT_TRUE(fresh(queues->collection()));
  // The path carries no device number, and one read brings the rows of both devices: 71 from gw
  // and 72 from ap.
  EXPECT_EQ(queues->collection()->path(), (vector<uint32_t>{103, 79, 20, 9}));
  EXPECT_EQ(queues->collection()->count(), 2u);
  // Index 1 is the column after the flags. Over every device it names the device; the list of a
  // single device below has its Interface column there instead.
  EXPECT_EQ(columnsOf(queues)[1], "Device");
  ref_ptr<QenRegistrationList> registrations =
      show(new QenRegistrationList(frame_, p.session, BaseObject::noId));
  ASSERT_TRUE(fresh(registrations->collection()));
  EXPECT_EQ(registrations->collection()->count(), 1u);
  EXPECT_EQ(columnsOf(registrations)[1], "Device");
  ref_ptr<QenRegistrationList> one = show(new QenRegistrationList(frame_, p.session, ap));
  EXPECT_EQ(columnsOf(one)[1], "Interface");
}

TEST_F(QenTablesTest, DynamicAddressesAndArpEntriesOpenReadOnly) {
  ASSERT_TRUE(rows(
      gw, "ips",
      "[{\"id\": 11, \"fields\": {\"dynamic\": true}}, {\"id\": 12, \"fields\": {\"dynamic\": false}}]"));
  ASSERT_TRUE(rows(
      gw, "arps",
      "[{\"id\": 21, \"fields\": {\"dynamic\": true}}, {\"id\": 22, \"fields\": {\"dynamic\": false}}]"));
  ref_ptr<QenIpList> ips = show(new QenIpList(frame_, p.session, gw));
  // Never placed in the frame, yet its mirror still becomes fresh, so reading does not depend on
  // being shown.
  ref_ptr<QenArpList> arps = new QenArpList(frame_, p.session, gw);
  ASSERT_TRUE(fresh(ips->collection()));
  ASSERT_TRUE(fresh(arps->collection()));
  struct Case {
    ListPanel* list;
    uint32_t id;
    bool readOnly;
  } const cases[] = {
      {ips.get(), 11, true}, {ips.get(), 12, false}, {arps.get(), 21, true}, {arps.get(), 22, false}};
  for (Case const& c : cases) {
    AMirror* mirror = c.list->collection();
    // The window is given a copy of the row, as it would be when opened from the list, so editing
    // does not touch the mirror's own object.
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(c.id));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<IBase> window = c.list->createWindow(objects);
    // Address and ARP windows are both reached through this common dialog type, which lets one
    // loop check the two lists.
    auto* dialog = dynamic_cast<QenInterfaceChoiceDialog*>(window.get());
    ASSERT_TRUE(dialog) << c.id;
    EXPECT_EQ(dialog->readOnly(), c.readOnly) << c.id;
    dialog->close();
  }
  // The lease list opens no window on activation.
  ref_ptr<QenDhcpLeaseList> leases = new QenDhcpLeaseList(frame_, p.session, gw);
  EXPECT_FALSE(leases->featureFlags() & listactions::CanOpen);
}

// A route's distance, check gateway, routing mark and preferred source are optional: the list
// shows empty cells for values not set, and the dialog's optional views send the value together
// with its flag, both when a value is typed and when it is cleared.
TEST_F(QenTablesTest, OptionalRouteValuesTravelWithTheirFlags) {
  ASSERT_TRUE(
      rows(gw, "routes",
           "[{\"id\": 31, \"fields\": {\"distance\": 5, \"distanceSet\": true, \"routingMark\": \"m1\", "
           "\"routingMarkSet\": true, \"prefSrc\": \"10.1.1.1\", \"prefSrcSet\": true}}, "
           "{\"id\": 32, \"fields\": {}}]"));
  ref_ptr<QenRouteList> list = show(new QenRouteList(frame_, p.session, gw));
  AMirror* routes = list->collection();
  ASSERT_TRUE(fresh(routes));
  ASSERT_TRUE(routes->find(31) && routes->find(32));
  // Returns the text a user would read in the cell. A title that matches no column gives "no
  // column", so a renamed column cannot pass for an empty cell.
  auto cell = [&](char const* title, uint32_t id) {
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
      if (c->name() == title)
        return std::string(static_cast<ObjectTableColumn*>(c)->value->text(routes->find(id)).c_str());
    }
    return std::string("no column");
  };
  struct Case {
    char const* column;
    char const* set;
  } const cases[] = {{"Distance", "5"}, {"Routing Mark", "m1"}, {"Pref. Source", "10.1.1.1"}};
  for (Case const& c : cases) {
    EXPECT_EQ(cell(c.column, 31), c.set);
    EXPECT_EQ(cell(c.column, 32), "") << c.column << ": not set";
  }

  // The dialog's optional rows: present and absent as the flags say.
  auto edit = [&](uint32_t id) {
    ref_ptr<BaseObject> copy = routes->createObject();
    routes->copyObject(copy, routes->find(id));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<QenRouteDialog> dialog = new QenRouteDialog(nullptr, p.session, routes, objects);
    p.manager->add(static_cast<IBase*>(dialog.get()), "Qendrova Route", id, nullptr);
    platform::pumpUntilIdle();
    return dialog;
  };
  auto optional = [](ObjectWindow* dialog, char const* name) {
    return formtyping::optionalRow(dialog->form(), name);
  };
  // Row 32 was sent without fields, so none of the four values has its flag set and each must show
  // its absent row.
  ref_ptr<QenRouteDialog> unset = edit(32);
  for (char const* name : {"Check Gateway", "Distance", "Routing Mark", "Pref. Source"}) {
    OptView* opt = optional(unset, name);
    ASSERT_TRUE(opt) << name;
    EXPECT_TRUE(opt->absentRow()->getWindow()->isVisible()) << name << ": absent";
  }
  // A typed distance goes out marked as set.
  optional(unset, "Distance")->add();
  // The present row has to be in place before text can be typed into it.
  platform::pumpUntilIdle();
  ASSERT_TRUE(formtyping::typeIntoRow(unset->form(), "Distance", "7"));
  unset->onOk();
  // Waits for the value to come back from the server into the mirror, and checks flag and number
  // together. The lookup is repeated each time because the row object may be replaced or be
  // missing for a moment.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* r = static_cast<QendrovaRoute*>(routes->find(32));
    return r && r->distanceSet && r->distance == 7;
  }));
  // And a removed one as not set.
  ref_ptr<QenRouteDialog> set = edit(32);
  OptView* distance = optional(set, "Distance");
  ASSERT_TRUE(distance);
  EXPECT_TRUE(distance->presentRow()->getWindow()->isVisible());
  // Works on a dialog opened after the first change arrived, so its copy already has distance 7
  // marked as set.
  distance->remove();
  platform::pumpUntilIdle();
  set->onOk();
  // Only the flag decides here; the stored number is not checked, and the empty cell below shows
  // that the list goes by the flag.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* r = static_cast<QendrovaRoute*>(routes->find(32));
    return r && !r->distanceSet;
  }));
  EXPECT_EQ(cell("Distance", 32), "");
}

TEST_F(QenTablesTest, RegistrationWindowShowsEachStrengthGroup) {
  // Two rates at -60 dBm and an incomplete group at the end.
  ASSERT_TRUE(rows(ap, "registrations",
                   "[{\"id\": 81, \"fields\": {\"radioName\": \"r1\", \"signalStrengths\": "
                   "[4294967236, 3, 0, 4294967236, 15, 0, 4294967226, 8]}}]"));
  ref_ptr<QenRegistrationList> list = show(new QenRegistrationList(frame_, p.session, ap));
  ASSERT_TRUE(fresh(list->collection()));
  AMirror* mirror = list->collection();
  ref_ptr<BaseObject> copy = mirror->createObject();
  mirror->copyObject(copy, mirror->find(81));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<QenWirelessRegistrationDialog> dialog =
      new QenWirelessRegistrationDialog(frame_, p.session, mirror, objects);
  LocalEnum<SignalStrengthRow>* strengths = dialog->strengths();
  // Eight numbers make two groups of three with two left over; 4294967236 is -60 unsigned, and the
  // remainder 4294967226, 8 is not shown.
  ASSERT_EQ(strengths->count(), 2u);
  // Looked up by group position, which serves as the row's id; equal strengths therefore do not
  // collapse into one row.
  EXPECT_EQ(strengths->find(0)->rate, 3u);
  EXPECT_EQ(strengths->find(1)->rate, 15u);
  EXPECT_EQ(strengths->find(0)->strength, strengths->find(1)->strength);
  dialog->close();
}

// The interface window names the interface's type and the registration window its interface
// (from the device's interface mirror), where both showed numbers.
TEST_F(QenTablesTest, RowWindowsNameTheTypeAndTheInterface) {
  ASSERT_TRUE(rows(ap, "interfaces",
                   "[{\"id\": 1, \"name\": \"ether1\", \"fields\": {\"type\": 35}}, "
                   "{\"id\": 2, \"name\": \"wlan1\"}]"));
  ASSERT_TRUE(rows(ap, "registrations", "[{\"id\": 82, \"fields\": {\"radioName\": \"r2\", \"iface\": 2}}]"));
  // Collects only the read-only text views of the form, in whatever group they stand, so the
  // checks do not depend on a row's position.
  auto shownTexts = [](ObjectWindow* window) {
    std::vector<std::string> texts;
    for (ref_ptr<ViewGroup> const& g : window->form()->viewGroups())
      for (ref_ptr<IView> const& v : g->views())
        if (auto* info = dynamic_cast<InfoView*>(v.get()))
          texts.push_back(info->getShownText().c_str());
    return texts;
  };
  // Wraps a copy of a mirror's row the way the dialogs expect it; the id must already be in the
  // mirror, so callers wait for fresh first.
  auto copyOf = [](AMirror* mirror, uint32_t id) {
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(id));
    return ref_ptr<ObjectArray>(new ObjectArray(copy.get()));
  };
  ref_ptr<QenInterfaceList> interfaces = show(new QenInterfaceList(frame_, p.session, ap));
  ASSERT_TRUE(fresh(interfaces->collection()));
  ref_ptr<QenInterfaceDialog> iface = new QenInterfaceDialog(frame_, p.session, interfaces->collection(),
                                                             copyOf(interfaces->collection(), 1));
  std::vector<std::string> texts = shownTexts(iface.get());
  // The interface is called ether1, so "wireless" can only come from its type, 35.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "wireless"), texts.end());
  iface->close();
  ref_ptr<QenRegistrationList> list = show(new QenRegistrationList(frame_, p.session, ap));
  ASSERT_TRUE(fresh(list->collection()));
  ref_ptr<QenWirelessRegistrationDialog> dialog = new QenWirelessRegistrationDialog(
      frame_, p.session, list->collection(), copyOf(list->collection(), 82));
  // The name comes from the dialog's own mirror of the device's interfaces; before that is read,
  // interface 2 could not be shown as "wlan1".
  ASSERT_TRUE(fresh(dialog->interfaces()));
  texts = shownTexts(dialog.get());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "wlan1"), texts.end());
  dialog->close();
}

TEST_F(QenTablesTest, NeighborToolsRunOnTheDeviceOfItsAddress) {
  ASSERT_TRUE(
      rows(gw, "neighbors", "[{\"id\": 91, \"fields\": {\"ip\": \"10.1.1.1\", \"identity\": \"edge\"}}]"));
  std::vector<std::pair<uint32_t, uint32_t>> ran;  // (the device's address, the tool)
  std::vector<uint32_t> looked;
  // Starts from the current services and replaces two of them, leaving the others as they are.
  DeviceServices s = deviceServices();
  // Stands in for the lookup and returns a new device that carries only the address asked for, so
  // the tool stub can report which device it was given.
  s.findOrMakeDevice = [&looked](Session*, uint32_t address) -> ref_ptr<BaseObject> {
    looked.push_back(address);
    ref_ptr<Device> made = new Device;
    made->addresses.push_back(address);
    return ref_ptr<BaseObject>(made.get());
  };
  s.runTool = [&ran](Session*, BaseObject* device, uint32_t tool) {
    ran.push_back({static_cast<Device*>(device)->addresses[0], tool});
  };
  // Returns the services that were in force; they must be put back at the end because the two
  // stubs refer to local variables of this test.
  DeviceServices before = setDeviceServices(s);
  ref_ptr<QenNeighborList> list = show(new QenNeighborList(frame_, p.session, gw));
  ASSERT_TRUE(fresh(list->collection()));
  AMirror* mirror = list->collection();
  ref_ptr<BaseObject> copy = mirror->createObject();
  mirror->copyObject(copy, mirror->find(91));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<QenNeighborDialog> dialog = new QenNeighborDialog(frame_, p.session, mirror, objects);
  // Being read-only blocks editing the row but not running tools, as the call below shows.
  EXPECT_TRUE(dialog->readOnly());
  EXPECT_FALSE(dialog->toolbar()->itemRect(QenNeighborDialog::toolsItem).isEmpty() &&
               !dialog->toolbar()->getItem(QenNeighborDialog::toolsItem));
  dialog->runToolOn(7);
  uint32_t address = static_cast<QendrovaNeighbor*>(mirror->find(91))->ip;
  // One lookup with the neighbor's address, then one tool run on the device it returned.
  EXPECT_EQ(looked, std::vector<uint32_t>{address});
  EXPECT_EQ(ran, (std::vector<std::pair<uint32_t, uint32_t>>{{address, 7}}));
  dialog->close();
  [[maybe_unused]] DeviceServices mine = setDeviceServices(before);
}

}  // namespace qentablestest
