// The SNMP row types and the MIB types: read-only for the user, their documented defaults, and
// a row's index read from the server's message and taken apart as the table views do.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "common/snmp/Oid.h"

using type_testing::fieldId;
using type_testing::make;
using type_testing::valueText;

namespace {

// Makes SNMP row objects and MIB objects by type name and checks what a new one holds before any
// message reaches it. Field values are mostly compared as text, so a type is covered by adding its
// name to this list. The later tests leave the list and work on single types: the switch of an
// interface row, and an ARP row filled from a message, whose index is then taken apart from the
// front. Each test registers the object types first, so it can also run alone.
char const* const rowTypes[] = {
    "Snmp Interface",
    "Snmp Ip",
    "Snmp Route",
    "Snmp Arp",
    "Snmp Bridge Fdb Entry",
    "Snmp Storage",
    "Snmp Cpu",
    "Snmp Wireless Station",
    "Snmp Registration Table Entry",
    "Snmp Queue",
    "Snmp Dhcp Lease",
};

TEST(SnmpRowTypes, EveryRowIsAnSnmpObjectTheUserCannotEdit) {
  registerObjectTypes();
  for (char const* type : rowTypes) {
    ref_ptr<BaseObject> row = make(type);
    ASSERT_NE(row, nullptr) << type;
    EXPECT_NE(dynamic_cast<SnmpObject*>(row.get()), nullptr) << type;
    EXPECT_FALSE(row->isEditable()) << type;
    EXPECT_EQ(valueText(row.get(), "agentID"), "4294967295") << type;
    EXPECT_EQ(valueText(row.get(), "oid"), "") << type;
    EXPECT_EQ(valueText(row.get(), "updateTime"), "0") << type;
    // The two index fields are not in each row type, so the field table is asked first and a type
    // without the field is passed over. A field that is there must start at 4294967295, which is
    // 0xFFFFFFFF, and not at 0.
    for (char const* index : {"ifIndex", "idx"}) {
      if (row->getIface()->find(index)) {
        EXPECT_EQ(valueText(row.get(), index), "4294967295") << type << "." << index;
      }
    }
  }
  for (char const* type : {"Mib Node", "Mib Module"}) {
    ref_ptr<BaseObject> o = make(type);
    ASSERT_NE(o, nullptr) << type;
    EXPECT_FALSE(o->isEditable()) << type;
  }
}

TEST(SnmpRowTypes, NewMibNodeHasNoParentAndEmptyLists) {
  registerObjectTypes();
  ref_ptr<BaseObject> node = make("Mib Node");
  for (char const* field : {"parentID", "denseParentID", "augments"})
    EXPECT_EQ(valueText(node.get(), field), "4294967295") << field;
  for (char const* field :
       {"childrenIDs", "moduleIDs", "enumIDs", "enumStrings", "ranges", "indexes", "varbinds"})
    EXPECT_EQ(valueText(node.get(), field), "") << field;
  ref_ptr<BaseObject> module = make("Mib Module");
  EXPECT_EQ(valueText(module.get(), "importIDs"), "");
}

TEST(SnmpRowTypes, InterfaceEnabledByItsAdminStatusOnly) {
  registerObjectTypes();
  ref_ptr<SnmpInterface> row = new SnmpInterface;
  for (uint32_t status : {0u, 2u, 3u}) {
    row->adminStatus = status;
    EXPECT_FALSE(row->isEnabled()) << status;
  }
  row->adminStatus = 1;
  EXPECT_TRUE(row->isEnabled());
  // The status is still 1 here, so a row that obeyed the call would now report false.
  row->setEnabled(false);
  EXPECT_TRUE(row->isEnabled());
}

TEST(SnmpRowTypes, RowIndexFromTheServerTakenApart) {
  registerObjectTypes();
  // An ARP row of interface 3 for 10.0.0.9: its index is ifIndex.a.b.c.d.
  ref_ptr<BaseObject> row = make("Snmp Arp");
  ob::message msg;
  msg.set<ob::U32Array>(fieldId(row.get(), "oid"), vector<uint32_t>{3, 10, 0, 0, 9});
  msg.set<ob::U32>(fieldId(row.get(), "agentID"), 7);
  row->readFields(msg, 7);
  SnmpArp* arp = dynamic_cast<SnmpArp*>(row.get());
  ASSERT_NE(arp, nullptr);
  EXPECT_EQ(arp->agentID, 7u);
  Oid index(arp->oid);
  Oid part;
  uint32_t ifIndex = 0, address = 0;
  // Each take moves parts from the front of the index into part, so the order must follow the
  // index: 3 goes first, then 10, 0, 0, 9 give 0x0A000009, and nothing remains.
  ASSERT_TRUE(index.takeU32(part));
  ASSERT_TRUE(part.toU32(ifIndex));
  ASSERT_TRUE(index.takeIpv4(part));
  ASSERT_TRUE(part.toIpv4(address));
  EXPECT_EQ(ifIndex, 3u);
  EXPECT_EQ(address, 0x0A000009u);
  EXPECT_TRUE(index.parts.empty());
  // A short index refuses the address and keeps what it has.
  Oid shortIndex(vector<uint32_t>{3, 10, 0});
  ASSERT_TRUE(shortIndex.takeU32(part));
  // Only 10 and 0 are left, yet the take itself succeeds. The refusal comes from toIpv4, so a
  // caller must check both results.
  ASSERT_TRUE(shortIndex.takeIpv4(part));
  EXPECT_FALSE(part.toIpv4(address));
}

}  // namespace
