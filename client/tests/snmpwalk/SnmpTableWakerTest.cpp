// The table walker and its window against the test server: the MIB fixture's interface table,
// its extension (index columns from the row index) and the address table (an address index),
// column titles, rows in walk order, Refresh, bindings of unknown rows and columns, the
// opener's raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/object/ObjectTable.h"
#include "client/snmpwalk/SnmpTableWindow.h"
#include "common/snmp/Oid.h"
#include "gui/table/ColumnValue.h"
#include "support/ClientPeer.h"

namespace snmptablewakertest {

using testing_transport::runUntil;

// Twenty bindings in OID order; SetUp looks for that count, so adding or removing a line means
// changing it there too. The first column present makes the rows: ifIndex for ifEntry, but ifName
// for ifXEntry, whose Index cell can only come from the row's OID suffix. The Counter64 lines must
// stay last for the "end of mib" status.
char const dump[] =
    ".1.3.6.1.2.1.1.5.0 = STRING: \"edge\"\n"
    ".1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1\n"
    ".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n"
    ".1.3.6.1.2.1.2.2.1.1.3 = INTEGER: 3\n"
    ".1.3.6.1.2.1.2.2.1.2.1 = STRING: \"lo\"\n"
    ".1.3.6.1.2.1.2.2.1.2.2 = STRING: \"eth0\"\n"
    ".1.3.6.1.2.1.2.2.1.2.3 = STRING: \"eth1\"\n"
    // A column of a row the first column did not make is dropped.
    ".1.3.6.1.2.1.2.2.1.2.9 = STRING: \"ghost\"\n"
    ".1.3.6.1.2.1.2.2.1.3.1 = INTEGER: softwareLoopback(24)\n"
    ".1.3.6.1.2.1.2.2.1.3.2 = INTEGER: ethernetCsmacd(6)\n"
    ".1.3.6.1.2.1.2.2.1.3.3 = INTEGER: ethernetCsmacd(6)\n"
    // A column the MIB does not know is dropped.
    ".1.3.6.1.2.1.2.2.1.77.1 = INTEGER: 5\n"
    ".1.3.6.1.2.1.4.20.1.1.10.0.2.1 = IpAddress: 10.0.2.1\n"
    ".1.3.6.1.2.1.4.20.1.1.127.0.0.1 = IpAddress: 127.0.0.1\n"
    ".1.3.6.1.2.1.4.20.1.2.10.0.2.1 = INTEGER: 2\n"
    ".1.3.6.1.2.1.4.20.1.2.127.0.0.1 = INTEGER: 1\n"
    ".1.3.6.1.2.1.31.1.1.1.1.1 = STRING: \"lo\"\n"
    ".1.3.6.1.2.1.31.1.1.1.1.2 = STRING: \"eth0\"\n"
    ".1.3.6.1.2.1.31.1.1.1.6.1 = Counter64: 1234567890123\n"
    ".1.3.6.1.2.1.31.1.1.1.6.2 = Counter64: 42\n";

// Escapes newlines, quotes and backslashes, which is enough for the walk text; other control
// characters would pass through unescaped and break the JSON request.
std::string jsonText(char const* text) {
  std::string out;
  for (char const* c = text; *c; ++c) {
    if (*c == '\n')
      out += "\\n";
    else if (*c == '"' || *c == '\\')
      out += std::string("\\") + *c;
    else
      out += *c;
  }
  return out;
}

uint32_t address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

class SnmpTableWakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.peer.emplace(
        std::vector<std::string>{"--mib", ZORV_SOURCE_DIR "/tools/testpeer/data/mib-fixture.json"});
    ASSERT_TRUE(client_.start());
    mib_ = client_.session->getMirror<MibNode>();
    // The mirror must be filled before a test runs, since entry() searches it by name and would
    // otherwise find nothing.
    ASSERT_TRUE(mib_ && runUntil([&] { return mib_->isFresh(); }));
    std::string req =
        std::string("{\"op\": \"snmp_walk\", \"address\": \"192.0.2.9\", \"community\": \"public\", ") +
        "\"text\": \"" + jsonText(dump) + "\"}";
    // Checks that the peer took in each line of the walk text, so a line it could not parse fails
    // here and not later as a missing cell.
    ASSERT_NE(client_.peer->controlAnswer(req).find("\"bindings\": 20"), std::string::npos);
  }
  // Looks the id up by name, so the tests need not know the fixture's ids. An unknown name gives
  // noId.
  uint32_t entry(char const* name) {
    for (BaseObject* o = mib_->next(nullptr); o; o = mib_->next(o)) {
      if (o->name() == name)
        return o->getId();
    }
    return BaseObject::noId;
  }
  // Opens the table and waits for its walk to end, so callers see complete rows. The result is
  // null when no window was opened.
  SnmpTableWindow* open(char const* name) {
    openSnmpTable(client_.session, address(192, 0, 2, 9), BaseObject::noId, BaseObject::noId, entry(name));
    // The window is found again by its name and agent address. The static_cast checks nothing, so
    // the name must belong to table windows only.
    auto* window = static_cast<SnmpTableWindow*>(
        client_.manager->find(string("snmptable ") + name, address(192, 0, 2, 9)));
    if (window && window->waker()) {
      EXPECT_TRUE(runUntil([&] { return !window->waker()->walking(); }));
    }
    return window;
  }
  // Each row as its visible cells joined by "|", in the rows' order.
  std::vector<std::string> rows(SnmpTableWaker* waker) {
    std::vector<std::string> out;
    LocalEnum<ObjectTableColumn>* columns = waker->objectTable()->columns();
    for (BaseObject* row = waker->rows()->next(nullptr); row; row = waker->rows()->next(row)) {
      std::string line;
      bool first = true;
      for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
        auto* column = static_cast<ObjectTableColumn*>(c);
        // Hidden columns are skipped here but not in titles(), so the two lists line up only while
        // every column is visible.
        if (!column->visible)
          continue;
        // The separator depends on a flag and not on whether the line is empty, so an empty first
        // cell still gets its bar.
        line += first ? "" : "|";
        first = false;
        line += column->value->text(row).c_str();
      }
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> titles(SnmpTableWaker* waker) {
    std::vector<std::string> out;
    LocalEnum<ObjectTableColumn>* columns = waker->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      out.push_back(c->name().c_str());
    return out;
  }

  clientpeer::ClientPeer client_;
  // Obtained from the session in SetUp and not owned here, so it is usable only while client_
  // lives.
  AMirror* mib_ = nullptr;
};

TEST_F(SnmpTableWakerTest, TablesOfTheFixture) {
  struct Case {
    char const* entry;
    // A walk reads "done" when a binding beyond the table stops it, as the address table's does
    // for ifEntry, and "end of mib" when the agent has nothing further.
    std::string status;
    std::string tableOid;
    std::string title;
    std::vector<std::string> titles;
    std::vector<std::string> rows;
  };
  // Columns without a binding still appear, with 0, empty text or 00:00:00.00 according to their
  // type. The ghost row 9 and the unknown column 77 must leave no trace in the rows or titles.
  std::vector<Case> const cases = {
      {"ifEntry",
       "done",
       "1.3.6.1.2.1.2.2",
       "ifEntry Table 192.0.2.9",
       {"Index",       "Descr",        "Type",          "Mtu",         "Speed",
        "PhysAddress", "AdminStatus",  "OperStatus",    "LastChange",  "InOctets",
        "InUcastPkts", "InNUcastPkts", "InDiscards",    "InErrors",    "InUnknownProtos",
        "OutOctets",   "OutUcastPkts", "OutNUcastPkts", "OutDiscards", "OutErrors",
        "OutQLen",     "Specific"},
       {"1|lo|softwareLoopback (24)|0|0||0|0|00:00:00.00|0|0|0|0|0|0|0|0|0|0|0|0|",
        "2|eth0|ethernetCsmacd (6)|0|0||0|0|00:00:00.00|0|0|0|0|0|0|0|0|0|0|0|0|",
        "3|eth1|ethernetCsmacd (6)|0|0||0|0|00:00:00.00|0|0|0|0|0|0|0|0|0|0|0|0|"}},
      // The augmented entry's index comes from the row index.
      // The last table of the agent ends at its end.
      {"ifXEntry",
       "end of mib",
       "1.3.6.1.2.1.31.1.1",
       "ifXEntry Table 192.0.2.9",
       {"Index", "Name", "HCInOctets", "HCOutOctets", "HighSpeed", "Alias"},
       {"1|lo|1234567890123|0|0|", "2|eth0|42|0|0|"}},
      {"ipAddrEntry",
       "done",
       "1.3.6.1.2.1.4.20",
       "ipAddrEntry Table 192.0.2.9",
       {"Addr", "IfIndex", "NetMask", "BcastAddr", "ReasmMaxSize"},
       {"10.0.2.1|2||0|0", "127.0.0.1|1||0|0"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.entry);
    SnmpTableWindow* window = open(c.entry);
    ASSERT_TRUE(window && window->waker() && window->waker()->objectTable());
    SnmpTableWaker* waker = window->waker();
    EXPECT_EQ(std::string(waker->tableOid().toString().c_str()), c.tableOid);
    EXPECT_EQ(std::string(waker->title().c_str()), c.title);
    EXPECT_EQ(std::string(waker->statusText().c_str()), c.status);
    EXPECT_EQ(titles(waker), c.titles);
    EXPECT_EQ(rows(waker), c.rows);
  }
}

TEST_F(SnmpTableWakerTest, RefreshWalksAgainAndTheOpenerRaises) {
  SnmpTableWindow* window = open("ifEntry");
  ASSERT_TRUE(window && window->waker());
  SnmpTableWaker* waker = window->waker();
  ASSERT_EQ(waker->rows()->count(), 3u);
  BaseObject* before = waker->rows()->next(nullptr);
  // Holding a reference keeps the old row's memory from being reused. Without it a new row could
  // land at the same address and the pointer comparison below would fail by chance.
  ref_ptr<BaseObject> kept = before;
  // The second opening raises the first window.
  openSnmpTable(client_.session, address(192, 0, 2, 9), BaseObject::noId, BaseObject::noId, entry("ifEntry"));
  // Getting the same pointer back shows that no second window replaced the first.
  EXPECT_EQ(client_.manager->find(string("snmptable ifEntry"), address(192, 0, 2, 9)), window);
  waker->refresh();
  EXPECT_TRUE(waker->walking());
  // Refresh empties the rows at once, so this is checked before runUntil lets new bindings arrive.
  EXPECT_EQ(waker->rows()->count(), 0u);
  ASSERT_TRUE(runUntil([&] { return !waker->walking(); }));
  EXPECT_EQ(waker->rows()->count(), 3u);
  // Three rows again is not enough by itself; a different first object proves they were rebuilt
  // and not kept.
  EXPECT_NE(waker->rows()->next(nullptr), kept.get());
  // An entry the MIB does not hold opens nothing.
  openSnmpTable(client_.session, address(192, 0, 2, 9), BaseObject::noId, BaseObject::noId, 0x7FFFFFF0);
  // No node has that id, so there is no entry name to add to the prefix. The ifEntry window is
  // still open but goes by its full name.
  EXPECT_EQ(client_.manager->find(string("snmptable "), address(192, 0, 2, 9)), nullptr);
}

// The walk text holds no ifAdminStatus or ifOperStatus value, so their filters must come from the
// MIB's named numbers and not from received cells.
TEST_F(SnmpTableWakerTest, NamedNumbersGetFilters) {
  SnmpTableWindow* window = open("ifEntry");
  ASSERT_TRUE(window && window->waker());
  ObjectTable* table = window->waker()->objectTable();
  // ifType, ifAdminStatus, ifOperStatus.
  EXPECT_EQ(table->filterCount(), 3u);
}

}  // namespace snmptablewakertest
