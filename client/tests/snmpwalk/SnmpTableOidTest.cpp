// The table OID from an entry node's parents: a good chain, a missing node, a cycle in the
// server's MIB and a chain deeper than an OID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/snmpwalk/SnmpTableOid.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"

namespace snmptableoidtest {

// The parent value that ends a chain; reaching it is what makes a walk up the parents succeed.
constexpr uint32_t root = 0xFFFFFFFF;

struct Node {
  uint32_t id;
  uint32_t parent;
  uint32_t oid;
};

ref_ptr<LocalEnum<MibNode>> mibOf(std::vector<Node> const& nodes) {
  ref_ptr<LocalEnum<MibNode>> list = new LocalEnum<MibNode>;
  for (Node const& s : nodes) {
    ref_ptr<MibNode> n = new MibNode;
    n->setId(s.id);
    n->parentID = s.parent;
    n->oid = s.oid;
    EXPECT_TRUE(list->add(n));
  }
  return list;
}

// The result is built from the entry's ancestors and leaves out the entry's own number: node 9
// gives 1.3.6.1.2.1.2.2 without the final 1. A root entry therefore succeeds with an empty OID.
TEST(SnmpTableOid, ParentChains) {
  registerObjectTypes();
  // iso(1).org(3).dod(6).internet(1).mgmt(2).mib-2(1).interfaces(2).ifTable(2).ifEntry(1)
  std::vector<Node> const good = {{1, root, 1}, {2, 1, 3}, {3, 2, 6}, {4, 3, 1}, {5, 4, 2},
                                  {6, 5, 1},    {7, 6, 2}, {8, 7, 2}, {9, 8, 1}};
  struct Case {
    char const* what;
    std::vector<Node> nodes;
    uint32_t entry;
    bool ok;
    std::string oid;
  };
  std::vector<Node> missing = good;
  // Removes node 4, so the walk from 9 gets as far as node 5 and cannot find its parent.
  missing.erase(missing.begin() + 3);
  std::vector<Node> cycle = good;
  // Element 2 is node 3, so the walk runs 9, 8, 7, 6, 5, 4, 3 and back to 7 without ever meeting
  // the root.
  cycle[2].parent = 7;
  std::vector<Node> selfParent = {{1, 1, 1}};
  // Node i hangs under node i - 1. Entry 200 has 199 ancestors, too many for an OID, while entry
  // 129 has exactly the 128 that still fit.
  std::vector<Node> deep;
  for (uint32_t i = 1; i <= 200; ++i)
    deep.push_back({i, i == 1 ? root : i - 1, i});
  Case const cases[] = {
      {"ifEntry", good, 9, true, "1.3.6.1.2.1.2.2"},
      {"a root entry", good, 1, true, ""},
      {"missing ancestor", missing, 9, false, ""},
      {"missing entry", good, 42, false, ""},
      {"cycle", cycle, 9, false, ""},
      {"own parent", selfParent, 1, false, ""},
      {"deeper than an OID", deep, 200, false, ""},
      {"as deep as an OID", deep, 129, true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<LocalEnum<MibNode>> mib = mibOf(c.nodes);
    // Filled beforehand so that a failed call can be seen to leave the output alone, and a
    // successful one to replace it.
    Oid out(string("9.9"));
    bool ok = snmpTableOid(mib.get(), c.entry, out);
    EXPECT_EQ(ok, c.ok);
    if (!ok) {
      EXPECT_EQ(std::string(out.toString().c_str()), "9.9");
    } else if (c.entry == 129) {
      // This case checks only the length; its empty oid text in the table is not compared.
      EXPECT_EQ(out.parts.size(), 128u);
    } else {
      EXPECT_EQ(std::string(out.toString().c_str()), c.oid);
    }
  }
  Oid none;
  EXPECT_FALSE(snmpTableOid(nullptr, 9, none));
}

}  // namespace snmptableoidtest
