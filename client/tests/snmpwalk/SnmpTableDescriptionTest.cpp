// Table descriptions from MIB nodes: index columns (an augmented entry's first), the entry's
// readable columns placed by OID, missing nodes, the field per syntax, typed row cells; and the
// column titles per group prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Debug.h"
#include "client/mib/MibTableService.h"
#include "client/snmpwalk/SnmpColumnTitles.h"
#include "client/snmpwalk/SnmpTableRow.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"

namespace snmptabledescriptiontest {

constexpr uint32_t none = 0xFFFFFFFF;

struct Node {
  uint32_t id;
  char const* name;
  uint32_t parent;
  uint32_t oid;
  uint32_t type;
  uint32_t access;
  std::vector<uint32_t> indexes = {};
  uint32_t augments = none;
};

// Children are found from the parents.
ref_ptr<LocalEnum<MibNode>> mibOf(std::vector<Node> const& nodes) {
  ref_ptr<LocalEnum<MibNode>> list = new LocalEnum<MibNode>;
  for (Node const& s : nodes) {
    ref_ptr<MibNode> n = new MibNode;
    n->setId(s.id);
    n->setName(s.name);
    n->parentID = s.parent;
    n->oid = s.oid;
    n->type = s.type;
    n->access = s.access;
    for (uint32_t i : s.indexes)
      n->indexes.push_back(i);
    n->augments = s.augments;
    for (Node const& c : nodes) {
      if (c.parent == s.id)
        n->childrenIDs.push_back(c.id);
    }
    EXPECT_TRUE(list->add(n));
  }
  return list;
}

// A MIB with an interface table, its extension, an address table, a table whose index is not
// its own column, and one with a column of a syntax no field shows.
std::vector<Node> mib() {
  return {
      {1, "ifTable", none, 2, 0, 21},
      {2, "ifEntry", 1, 1, 0, 21, {3}},
      {3, "ifIndex", 2, 1, 3, 18},
      {4, "ifDescr", 2, 2, 2, 18},
      {5, "ifType", 2, 3, 3, 18},
      {6, "ifSpecific", 2, 22, 1, 18},
      {7, "ifHidden", 2, 4, 3, 21},
      {10, "ifXTable", none, 9, 0, 21},
      {11, "ifXEntry", 10, 1, 0, 21, {}, 2},
      {12, "ifName", 11, 1, 2, 18},
      {13, "ifHCInOctets", 11, 6, 11, 18},
      {20, "ipAddrTable", none, 20, 0, 21},
      {21, "ipAddrEntry", 20, 1, 0, 21, {22}},
      {22, "ipAdEntAddr", 21, 1, 5, 18},
      {23, "ipAdEntIfIndex", 21, 2, 3, 18},
      {24, "ipAdEntUpTime", 21, 3, 8, 18},
      {25, "ipAdEntOpaque", 21, 4, 9, 18},
      {30, "fooTable", none, 30, 0, 21},
      {31, "fooEntry", 30, 1, 0, 21, {3, 34}},
      {32, "fooValue", 31, 5, 2, 18},
      {33, "fooBits", 31, 2, 12, 18},
      {34, "fooKey", 31, 3, 2, 21},
      {40, "brokenEntry", none, 1, 0, 21, {99}},
      {41, "brokenAugment", none, 1, 0, 21, {}, 98},
  };
}

struct Expected {
  std::string name;
  bool external, index, own;
  uint32_t typeCode;  // 0 for no field
  bool left;
};

std::vector<Expected> columnsOf(SnmpTableDescription* d) {
  std::vector<Expected> out;
  for (SnmpTableColumn const& c : d->columns) {
    out.push_back({c.node->name().c_str(), c.external, c.index, c.own, c.property ? c.property->typeCode : 0,
                   c.leftAligned});
  }
  return out;
}

bool operator==(Expected const& a, Expected const& b) {
  return a.name == b.name && a.external == b.external && a.index == b.index && a.own == b.own &&
         a.typeCode == b.typeCode && a.left == b.left;
}

std::ostream& operator<<(std::ostream& os, Expected const& e) {
  return os << "{" << e.name << (e.external ? " external" : "") << (e.index ? " index" : "")
            << (e.own ? " own" : "") << " " << e.typeCode << (e.left ? " left" : "") << "}";
}

TEST(SnmpTableDescription, ColumnsFromTheMib) {
  registerObjectTypes();
  ref_ptr<LocalEnum<MibNode>> nodes = mibOf(mib());
  ref_ptr<MibTableService> service = new MibTableService(nullptr, nodes.get());
  struct Case {
    uint32_t entry;
    std::vector<Expected> columns;
  };
  Case const cases[] = {
      // The index is also a readable column; a no-access child is left out; OID order.
      {2,
       {{"ifIndex", false, true, true, 1001, false},
        {"ifDescr", false, false, true, 1004, true},
        {"ifType", false, false, true, 1001, false},
        {"ifSpecific", false, false, true, 1006, true}}},
      // The augmented entry's index comes first, external; its own columns after it.
      {11,
       {{"ifIndex", true, true, false, 1001, false},
        {"ifName", false, false, true, 1004, true},
        {"ifHCInOctets", false, false, true, 1003, false}}},
      {21,
       {{"ipAdEntAddr", false, true, true, 1013, true},
        {"ipAdEntIfIndex", false, false, true, 1001, false},
        {"ipAdEntUpTime", false, false, true, 1001, true},
        {"ipAdEntOpaque", false, false, true, 1005, true}}},
      // An index node of another entry is external; a no-access index child stays an index
      // column; children go before the first column whose OID is greater; a bit string has no
      // field.
      {31,
       {{"ifIndex", true, true, false, 1001, false},
        {"fooBits", false, false, true, 0, false},
        {"fooKey", false, true, false, 1004, true},
        {"fooValue", false, false, true, 1004, true}}},
      // A missing index node ends the building; a missing augmented entry leaves nothing.
      {40, {}},
      {41, {}},
      {999, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.entry);
    ref_ptr<SnmpTableDescription> d = service->describeTable(c.entry);
    ASSERT_TRUE(d);
    EXPECT_EQ(columnsOf(d.get()), c.columns);
  }
  // Column numbers name the entry's own columns: ifXEntry's column 1 is ifName, not the
  // inherited ifIndex whose node is column 1 of another entry.
  EXPECT_EQ(service->describeTable(11)->columnPosition(1), 1);
  EXPECT_EQ(service->describeTable(11)->columnPosition(6), 2);
  EXPECT_EQ(service->describeTable(11)->columnByNumber(2), nullptr);
  // Made once per entry.
  EXPECT_EQ(service->describeTable(2).get(), service->describeTable(2).get());
  EXPECT_EQ(std::string(service->describeTable(2)->rowIface.typeName.c_str()), "ifEntry");
  // The unsupported syntax was logged.
  ref_ptr<MibTableService> fresh = new MibTableService(nullptr, nodes.get());
  ref_ptr<SnmpTableDescription> foo = fresh->describeTable(31);
  EXPECT_NE(std::string(debugLogTail().c_str()).find("unsupported type: 12"), std::string::npos);
}

TEST(SnmpTableDescription, RowsKeepTypedCells) {
  registerObjectTypes();
  ref_ptr<LocalEnum<MibNode>> nodes = mibOf(mib());
  ref_ptr<MibTableService> service = new MibTableService(nullptr, nodes.get());
  ref_ptr<SnmpTableDescription> d = service->describeTable(21);
  ref_ptr<SnmpTableRow> row = new SnmpTableRow(d.get());
  ref_ptr<SnmpTableRow> other = new SnmpTableRow(d.get());
  EXPECT_EQ(row->getIface(), &d->rowIface);
  row->cell(0)->value = 0x0102000A;  // 10.0.2.1
  row->cell(1)->value = 7;
  row->cell(2)->value = 4242;
  row->cell(3)->raw = {0xde, 0xad};
  struct Case {
    char const* field;
    std::string text;
  };
  Case const cases[] = {
      {"ipAdEntAddr", "10.0.2.1"},
      {"ipAdEntIfIndex", "7"},
      {"ipAdEntUpTime", "00:00:42.42"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.field);
    ObjectProperty* p = d->rowIface.find(c.field);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(p->text(row.get()).c_str()), c.text);
  }
  // Each row has its own cells; a field given another object reads no row's cell.
  ObjectProperty* address = d->rowIface.find("ipAdEntAddr");
  EXPECT_EQ(*static_cast<uint32_t*>(address->member(other.get())), 0u);
  ref_ptr<BaseObject> stranger = new BaseObject;
  EXPECT_NE(address->member(stranger.get()), address->member(row.get()));
  // A row without a description is a plain object without cells.
  ref_ptr<SnmpTableRow> bare = new SnmpTableRow;
  EXPECT_EQ(bare->cell(0), nullptr);
  EXPECT_NE(bare->getIface(), &d->rowIface);
  // Accessors stop at the column limit and at codes without a cell.
  EXPECT_EQ(snmpCellAccess(snmpMaxTableColumns, 1001), nullptr);
  EXPECT_EQ(snmpCellAccess(0, 1012), nullptr);
  EXPECT_NE(snmpCellAccess(snmpMaxTableColumns - 1, 1006), nullptr);
}

TEST(SnmpTableDescription, ColumnTitles) {
  struct Case {
    std::vector<std::string> names;
    std::string start;
    std::string prefix;
  };
  Case const cases[] = {
      {{"ifIndex", "ifDescr", "ifType"}, "ifEntry", "if"},
      {{"abcDef", "abcDeg"}, "x", "abc"},
      {{"ifName"}, "ifXEntry", "if"},
      {{"ipAdEntAddr", "ipAdEntIfIndex", "ipAdEntNetMask"}, "ipAddrEntry", "ipAdEnt"},
      {{"ifIndex"}, "if", "if"},
      {{"alpha", "beta"}, "x", ""},
      {{}, "start", "start"},
      {{"sameName", "sameName"}, "x", "sameName"},
  };
  for (Case const& c : cases) {
    vector<string> names;
    for (std::string const& n : c.names)
      names.push_back(string(n.c_str()));
    EXPECT_EQ(std::string(snmpColumnPrefix(names, string(c.start.c_str())).c_str()), c.prefix)
        << c.names.size();
  }
  EXPECT_EQ(std::string(snmpColumnTitle(string("ifDescr"), string("if")).c_str()), "Descr");
  EXPECT_EQ(std::string(snmpColumnTitle(string("abcDeg"), string("abc")).c_str()), "Deg");
  EXPECT_EQ(std::string(snmpColumnTitle(string("other"), string("if")).c_str()), "other");
}

}  // namespace snmptabledescriptiontest
