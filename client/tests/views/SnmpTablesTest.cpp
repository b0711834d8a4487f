// The SNMP table lists against the test server: the eleven tabs and their titles, one device's rows
// (its agent, its first address), the interface names by index, "Refresh" as command 30 which the
// server answers by stamping the rows, nothing sent for a device without addresses, and the marks
// of invalid and dynamic rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/object/ObjectTable.h"
#include "client/object/ObjectWindow.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/views/SnmpInterfaceIndex.h"
#include "client/views/SnmpInterfaces.h"
#include "client/views/SnmpRows.h"
#include "client/views/SnmpTableView.h"
#include "common/convert/text/AddressText.h"
#include "common/mirror/LocalEnum.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnValue.h"
#include "gui/table/Table.h"
#include "gui/view/InfoView.h"
#include "gui/view/ViewGroup.h"
#include "support/ClientPeer.h"

namespace snmptablestest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// The device whose tables the tests open; the rows expected under it carry agentID 0 and addr
// 10.0.0.1.
constexpr uint32_t gw = 1100;

// Turns dotted text into the number the rows keep as addr. Text that doesn't parse fails the test
// without stopping it, since a function that returns a value can't use ASSERT.
uint32_t inet(char const* text) {
  uint32_t a = 0;
  EXPECT_TRUE(parseIpv4Address(string_view(text, unsigned(std::strlen(text))), a));
  return a;
}

// Gives each test its own server connection and a top window to parent the lists. Rows are added
// through the server's control channel, so they reach the lists the way real data does.
class SnmpTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    frame_ = createTopWindow(nullptr, "snmp", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so there may be no frame or window
    // yet.
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    // Handles the messages the destroyed window left in the queue before the frame's reference is
    // dropped.
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Adds an object on the server and returns its id, or noId if the answer holds none. The JSON is
  // joined without escaping, so name must need none and fields must be a whole object with its
  // braces.
  uint32_t add(char const* type, char const* name, std::string const& fields) {
    std::string answer =
        p.peer->controlAnswer(std::string("{\"op\": \"add\", \"object\": {\"type\": \"") + type +
                              "\", \"name\": \"" + name + "\", \"fields\": " + fields + "}}");
    // The key with its quotes, colon and space is six characters, so at + 6 is the first digit;
    // stoul stops at the first character after the number.
    size_t at = answer.find("\"id\": ");
    return at == std::string::npos ? BaseObject::noId : uint32_t(std::stoul(answer.substr(at + 6)));
  }
  // The server's record of polls as raw text. Tests search it for a poll or compare two readings
  // to show that nothing was sent.
  std::string polls() { return p.peer->controlAnswer("{\"op\": \"snmp_polls\"}"); }
  // Waits until the mirror is loaded and no refresh is running, both at the same moment. A null
  // mirror never meets the condition.
  static bool fresh(AMirror* mirror) {
    return runUntil([&] { return mirror && mirror->isFresh() && !mirror->isRefreshing(); });
  }
  // The rows the list shows, as their visible cells joined by "|".
  static std::vector<std::string> shown(ListPanel* list) {
    std::vector<std::string> out;
    ObjectTable* table = list->objectTable();
    IEnum* rows = table->table()->getObjects();
    LocalEnum<ObjectTableColumn>* columns = table->columns();
    for (BaseObject* row = rows->next(nullptr); row; row = rows->next(row)) {
      std::string line;
      bool first = true;
      for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
        auto* column = static_cast<ObjectTableColumn*>(c);
        if (!column->visible || column->name() == "Flag")
          continue;
        line += first ? "" : "|";
        first = false;
        line += column->value->text(row).c_str();
      }
      out.push_back(line);
    }
    return out;
  }
  ClientPeer p;
  ref_ptr<TopWindow> frame_;
};

TEST_F(SnmpTablesTest, TabsTitlesAndOneDevicesRows) {
  // This interface and the next share agent 0 and ifIndex 2 and differ only in addr, so a name
  // looked up by index alone could come out wrong.
  ASSERT_NE(add("Snmp Interface", "ether1", "{\"agentID\": 0, \"addr\": \"10.0.0.1\", \"ifIndex\": 2}"),
            BaseObject::noId);
  ASSERT_NE(add("Snmp Interface", "other1", "{\"agentID\": 0, \"addr\": \"10.0.0.2\", \"ifIndex\": 2}"),
            BaseObject::noId);
  struct Row {
    char const* name;
    std::string fields;
  } const ips[] = {
      {"mine",
       "{\"agentID\": 0, \"addr\": \"10.0.0.1\", \"address\": \"10.0.0.1\", \"netmask\": \"255.255.255.0\", "
       "\"ifIndex\": 2}"},
      // Another agent polled the same address; another address.
      {"other agent",
       "{\"agentID\": 1102, \"addr\": \"10.0.0.1\", \"address\": \"10.0.0.9\", \"ifIndex\": 2}"},
      {"other address",
       "{\"agentID\": 0, \"addr\": \"10.0.0.2\", \"address\": \"10.0.0.8\", \"ifIndex\": 2}"},
  };
  // Of the three rows only "mine" matches gw in both agent and address; each of the others differs
  // in one of them.
  for (Row const& r : ips)
    ASSERT_NE(add("Snmp Ip", r.name, r.fields), BaseObject::noId);
  ref_ptr<SnmpTablesView> view = new SnmpTablesView(p.session, frame_, nullptr, gw);
  EXPECT_EQ(view->getTitle(), "Snmp");
  char const* const titles[] = {"Snmp Interfaces",
                                "Snmp Ips",
                                "Snmp Routes",
                                "Snmp Arps",
                                "Snmp Bridges",
                                "Snmp Storages",
                                "Snmp Cpus",
                                "Snmp Wireless Stations",
                                "Snmp Wireless Registration Table",
                                "Snmp Queues",
                                "Snmp Dhcp Leases"};
  // Fatal, because the loop below reads children 0 to 10.
  ASSERT_EQ(view->childCount(), 11u);
  for (uint32_t i = 0; i < 11; ++i) {
    auto* list = dynamic_cast<SnmpTableView*>(view->child(i));
    ASSERT_TRUE(list) << i;
    EXPECT_EQ(std::string(list->getTitle().c_str()), titles[i]);
    EXPECT_EQ(list->featureFlags(), 4u);
    EXPECT_TRUE(fresh(list->collection())) << titles[i];
  }
  // Child 1 is the "Snmp Ips" tab, following the order of the titles above.
  auto* list = dynamic_cast<SnmpTableView*>(view->child(1));
  platform::pumpUntilIdle();
  // Only gw's row, its interface named by index among gw's interfaces.
  EXPECT_EQ(shown(list), std::vector<std::string>{"10.0.0.1|ether1|255.255.255.0"});
  // The "Interface" cell's tooltip text (its full text, shown when the cell cuts it) is the name too.
  BaseObject* ipRow = list->objectTable()->table()->getObjects()->next(nullptr);
  ASSERT_TRUE(ipRow);
  LocalEnum<ObjectTableColumn>* ipColumns = list->objectTable()->columns();
  // Without this flag the loop would pass even if no column were called "Interface".
  bool named = false;
  for (BaseObject* c = ipColumns->next(nullptr); c; c = ipColumns->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    if (column->name() == "Interface") {
      named = true;
      EXPECT_EQ(std::string(column->value->fullText(ipRow).c_str()), "ether1");
    }
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(list->objectTable()->filterCount(), 1u);
  // Every row with no device.
  ref_ptr<SnmpTableView> all = new SnmpTableView(frame_, p.session, SnmpTableView::ips, BaseObject::noId);
  ASSERT_TRUE(fresh(all->collection()));
  // At least three, for the rows added above; the server may hold others. They include the two
  // that gw's list leaves out.
  EXPECT_GE(shown(all).size(), 3u);
  EXPECT_EQ(std::string(snmpInterfaceName(p.session, 0, inet("10.0.0.2"), 2).c_str()), "other1");
}

TEST_F(SnmpTablesTest, RefreshPollsTheDevicesTable) {
  uint32_t row =
      add("Snmp Ip", "mine",
          "{\"agentID\": 0, \"addr\": \"10.0.0.1\", \"address\": \"10.0.0.1\", \"updateTime\": 5}");
  ASSERT_NE(row, BaseObject::noId);
  ref_ptr<SnmpTableView> list = new SnmpTableView(frame_, p.session, SnmpTableView::ips, gw);
  ASSERT_TRUE(fresh(list->collection()));
  // The construction asked once; the server stamped gw's row and told the client.
  ASSERT_TRUE(runUntil([&] {
    // The row is looked up again on each try, and one that hasn't arrived counts as not stamped
    // yet. The 5 it was added with is the mark a stamp must exceed.
    auto* ip = dynamic_cast<SnmpIp*>(list->collection()->find(row));
    return ip && ip->updateTime > 5;
  }));
  std::string asked = polls();
  EXPECT_NE(asked.find("\"address\": \"10.0.0.1\", \"profile\": 1001, \"rows\": 1"), std::string::npos)
      << asked;
  list->refresh();
  ASSERT_TRUE(p.settle());
  std::string again = polls();
  // Two polls must each report one row, so a second match is sought after the first. If there is
  // no first match, npos + 1 wraps to 0, the search finds nothing again and the check still fails.
  size_t first = again.find("\"rows\": 1");
  EXPECT_NE(again.find("\"rows\": 1", first + 1), std::string::npos) << again;
  // A device without addresses: an empty table, and "Refresh" sends nothing.
  uint32_t bare = add("Device", "bare", "{\"addresses\": []}");
  // The client must know the device before a list is opened for it.
  ASSERT_TRUE(runUntil([&] { return p.devices->find(bare) != nullptr; }));
  // Read before the list is made, so the comparison below covers the construction's own request as
  // well as the explicit refresh.
  std::string before = polls();
  ref_ptr<SnmpTableView> empty = new SnmpTableView(frame_, p.session, SnmpTableView::ips, bare);
  ASSERT_TRUE(fresh(empty->collection()));
  empty->refresh();
  // Gives a command sent by mistake time to reach the server; otherwise the unchanged record would
  // prove nothing.
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(polls(), before);
  EXPECT_TRUE(shown(empty).empty());
}

TEST_F(SnmpTablesTest, InvalidAndDynamicRowsAreMarked) {
  struct Case {
    char const* type;
    uint32_t code;
    std::string marks;
    // The expected text colour as a COLORREF, where 255 is pure red because red is the low byte. 0
    // means the colour isn't checked.
    uint32_t color;
  } const cases[] = {
      {"route", 2, "I", 255}, {"route", 3, "", 0}, {"arp", 2, "I", 255},
      {"arp", 3, "D", 0},     {"arp", 4, "", 0},
  };
  for (Case const& c : cases) {
    // Holds the row through its base class after the typed pointer, needed only to set type, goes
    // out of scope.
    ref_ptr<BaseObject> row;
    if (std::string(c.type) == "route") {
      ref_ptr<SnmpRouteRow> r = new SnmpRouteRow;
      r->type = c.code;
      row = r.get();
    } else {
      ref_ptr<SnmpArpRow> r = new SnmpArpRow;
      r->type = c.code;
      row = r.get();
    }
    vector<FlagLetter*> marks;
    row->getFlagMarks(marks);
    std::string letters;
    for (FlagLetter* m : marks)
      letters += m->letter();
    EXPECT_EQ(letters, c.marks) << c.type << " " << c.code;
    if (c.color) {
      EXPECT_EQ(row->getTextColor(), Color::fromColorRef(c.color));
    }
  }
  // The lists make their rows as the marked classes.
  uint32_t id = add("Snmp Route", "bad", "{\"agentID\": 0, \"addr\": \"10.0.0.1\", \"type\": 2}");
  ref_ptr<SnmpTableView> routes = new SnmpTableView(frame_, p.session, SnmpTableView::routes, gw);
  ASSERT_TRUE(fresh(routes->collection()));
  // Fails both when the row didn't arrive and when the mirror made it as a plain route without the
  // marks.
  EXPECT_TRUE(dynamic_cast<SnmpRouteRow*>(routes->collection()->find(id)));
}

TEST_F(SnmpTablesTest, SixRowTypesOpenReadOnlyWindows) {
  ASSERT_NE(add("Snmp Interface", "ether1", "{\"agentID\": 0, \"addr\": \"10.0.0.1\", \"ifIndex\": 2}"),
            BaseObject::noId);
  struct Case {
    SnmpTableView::Kind kind;
    char const* type;
    std::string fields;
    // Whether createWindow should give a window; for address and ARP rows it must return null.
    bool window;
  } const cases[] = {
      {SnmpTableView::interfaces, "Snmp Interface",
       "{\"ifIndex\": 3, \"type\": 6, \"adminStatus\": 1, \"operStatus\": 2}", true},
      {SnmpTableView::storages, "Snmp Storage", "{\"idx\": 1}", true},
      {SnmpTableView::routes, "Snmp Route",
       "{\"ifIndex\": 2, \"dest\": \"10.1.0.0\", \"mask\": \"255.255.0.0\"}", true},
      {SnmpTableView::wirelessStations, "Snmp Wireless Station", "{\"idx\": 2}", true},
      {SnmpTableView::registrations, "Snmp Registration Table Entry", "{\"iface\": 2}", true},
      {SnmpTableView::queues, "Snmp Queue", "{\"iface\": 4294967295}", true},
      {SnmpTableView::ips, "Snmp Ip", "{}", false},
      {SnmpTableView::arps, "Snmp Arp", "{}", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    std::string fields = "{\"agentID\": 0, \"addr\": \"10.0.0.1\", " + c.fields.substr(1);
    // An empty object would leave a comma before the closing brace, which is not valid JSON.
    if (c.fields == "{}")
      fields = "{\"agentID\": 0, \"addr\": \"10.0.0.1\"}";
    uint32_t id = add(c.type, "row", fields);
    ASSERT_NE(id, BaseObject::noId);
    ref_ptr<SnmpTableView> list = new SnmpTableView(frame_, p.session, c.kind, gw);
    AMirror* mirror = list->collection();
    ASSERT_TRUE(fresh(mirror));
    ASSERT_TRUE(runUntil([&] { return mirror->find(id) != nullptr; }));
    // The window gets a copy, so the mirror's own row isn't the object being shown. The mirror
    // creates it, which gives it the class that the list's rows have.
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(id));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<IBase> window = list->createWindow(objects);
    EXPECT_EQ(window != nullptr, c.window);
    if (auto* dialog = dynamic_cast<ObjectWindow*>(window.get())) {
      ASSERT_TRUE(dialog->form());
      if (c.kind == SnmpTableView::interfaces) {
        // The interface's type and both statuses show as names.
        std::vector<std::string> shown;
        // Texts are gathered group by group in form order, so positions in the vector can be
        // compared as order on the form.
        for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups()) {
          for (ref_ptr<IView> const& v : g->views()) {
            if (auto* info = dynamic_cast<InfoView*>(v.get()))
              shown.push_back(info->getShownText().c_str());
          }
        }
        // Gives the position of a text, or the vector's size if it isn't shown.
        auto at = [&](std::string const& t) {
          return std::find(shown.begin(), shown.end(), t) - shown.begin();
        };
        long type = at("ethernet-csmacd");
        long admin = at("up");
        long oper = at("down");
        EXPECT_LT(type, long(shown.size()));
        EXPECT_LT(oper, long(shown.size()));
        EXPECT_LT(type, admin);
        // This also proves that "up" is shown: if it were missing, admin would be the size and
        // oper, already known to be smaller, couldn't be one more.
        EXPECT_EQ(admin + 1, oper) << "admin, then oper status";
        EXPECT_EQ(at("6"), long(shown.size())) << "no type number";
      }
      dialog->close();
    }
  }
}

// The interface cells come from an index over the polled interfaces that is built once and then
// follows each row: added, renamed, moved to another index, removed.
TEST_F(SnmpTablesTest, InterfaceNamesComeFromAnIndexThatFollowsTheRows) {
  ref_ptr<LocalEnum<SnmpInterface>> rows = new LocalEnum<SnmpInterface>;
  // Adds an interface straight to the local list, with no server involved. Calls made after the
  // index exists also test that it notices additions.
  auto row = [&](uint32_t id, uint32_t agent, uint32_t address, uint32_t ifIndex, char const* name) {
    ref_ptr<SnmpInterface> r = new SnmpInterface;
    r->setId(id);
    r->agentID = agent;
    r->addr = address;
    r->ifIndex = ifIndex;
    *static_cast<string*>(BaseObject::nameMember(r)) = name;
    EXPECT_TRUE(rows->add(r));
  };
  // The three rows share ifIndex 3 and differ in address or agent, so all three values must be
  // part of the index's key.
  row(1, 0, 10, 3, "ether1");
  row(2, 0, 11, 3, "other-address");
  row(3, 7, 10, 3, "other-agent");
  ref_ptr<SnmpInterfaceIndex> index = new SnmpInterfaceIndex(rows);
  EXPECT_EQ(index->name(0, 10, 3), "ether1");
  EXPECT_EQ(index->name(0, 11, 3), "other-address");
  EXPECT_EQ(index->name(7, 10, 3), "other-agent");
  EXPECT_EQ(index->name(0, 10, 4), "");
  row(4, 0, 10, 4, "ether2");
  EXPECT_EQ(index->name(0, 10, 4), "ether2");
  *static_cast<string*>(BaseObject::nameMember(rows->find(1))) = "uplink";
  // Writing a member directly tells no one; the index learns of the new name only through this
  // event.
  rows->fire(enum_change::changed, rows->find(1));
  EXPECT_EQ(index->name(0, 10, 3), "uplink");
  // A move from index 3 to 5 must drop the old entry as well as add the new one, so both are
  // looked up below.
  rows->find(1)->ifIndex = 5;
  rows->fire(enum_change::changed, rows->find(1));
  EXPECT_EQ(index->name(0, 10, 3), "");
  EXPECT_EQ(index->name(0, 10, 5), "uplink");
  rows->remove(4);
  EXPECT_EQ(index->name(0, 10, 4), "");
  // Nearly all of these lookups miss. The count of one walk afterwards shows that a miss doesn't
  // make the index go through the rows again.
  for (uint32_t i = 0; i < 1000; ++i)
    (void)index->name(0, 10, i);
  EXPECT_EQ(index->fullWalks(), 1u);
  // The list's cells ask the same index.
  ref_ptr<ColumnValue> cells = createSnmpInterfaceColumn(index, memberAccess<&SnmpIp::ifIndex>());
  // Agent 0, address 10 and index 5 now lead to "uplink", the row that was renamed and moved
  // above.
  ref_ptr<SnmpIp> ip = new SnmpIp;
  ip->agentID = 0;
  ip->addr = 10;
  ip->ifIndex = 5;
  EXPECT_EQ(cells->text(ip), "uplink");
  EXPECT_EQ(index->fullWalks(), 1u);
}

// The detail windows begin with "Updated Before" on their first page, and a route's type reads
// as its name.
TEST_F(SnmpTablesTest, DetailWindowsShowTheirAgeAndRouteTypeNames) {
  // Opens the detail window of a newly added row and returns its form rows as pairs of name and
  // shown text. Here fields come without braces, unlike in add. It returns a value, so failures
  // inside are non-fatal and a missing window gives an empty list, which callers must check before
  // indexing.
  auto rowsOf = [&](SnmpTableView::Kind kind, char const* type, std::string const& fields) {
    uint32_t id = add(type, "row", "{\"agentID\": 0, \"addr\": \"10.0.0.1\", " + fields + "}");
    std::vector<std::pair<std::string, std::string>> out;
    EXPECT_NE(id, BaseObject::noId);
    ref_ptr<SnmpTableView> list = new SnmpTableView(frame_, p.session, kind, gw);
    AMirror* mirror = list->collection();
    EXPECT_TRUE(fresh(mirror) && runUntil([&] { return mirror->find(id) != nullptr; }));
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(id));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<IBase> window = list->createWindow(objects);
    auto* dialog = dynamic_cast<ObjectWindow*>(window.get());
    if (!dialog)
      return out;
    // The window is handed to the manager and the queue is run before the form's rows are read.
    p.manager->add(window, type, id, nullptr);
    platform::pumpUntilIdle();
    for (formtyping::ShownRow const& row : formtyping::shownRows(dialog->form())) {
      std::string shown;
      for (IView* v : formtyping::allViews(dialog->form())) {
        auto* info = dynamic_cast<InfoView*>(v);
        // A form row and its view are matched by their window; a row whose control is not an
        // InfoView keeps an empty text.
        if (info && windowOf(info) == row.control)
          shown = info->getShownText().c_str();
      }
      out.emplace_back(row.name, shown);
    }
    // Closed and pumped before returning, so that the next call doesn't start with this window
    // still open.
    dialog->close();
    platform::pumpUntilIdle();
    return out;
  };
  auto interfaceRows = rowsOf(SnmpTableView::interfaces, "Snmp Interface", "\"ifIndex\": 3");
  ASSERT_GE(interfaceRows.size(), 2u);
  EXPECT_EQ(interfaceRows[0].first, "Updated Before");
  EXPECT_EQ(interfaceRows[1].first, "Name");
  struct Case {
    uint32_t type;
    char const* name;
  } const cases[] = {{1, "other"}, {2, "invalid"}, {3, "direct"}, {4, "indirect"}};
  for (Case const& c : cases) {
    auto routeRows = rowsOf(SnmpTableView::routes, "Snmp Route", "\"type\": " + std::to_string(c.type));
    ASSERT_FALSE(routeRows.empty());
    EXPECT_EQ(routeRows[0].first, "Updated Before");
    // Found by its name, as only the first row's place is fixed by this test.
    auto type =
        std::find_if(routeRows.begin(), routeRows.end(), [](auto const& r) { return r.first == "Type"; });
    ASSERT_NE(type, routeRows.end());
    EXPECT_EQ(type->second, c.name);
  }
}

}  // namespace snmptablestest
