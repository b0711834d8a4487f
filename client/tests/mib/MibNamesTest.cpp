// What the MIB views show of a node, over local node lists: the name tables, the image rule, the
// OID a choice gives (append zero, missing and cyclic parents) and the chooser's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/mib/MibEnums.h"
#include "client/mib/MibNames.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"

namespace mibnamestest {

// Checks the functions that name, draw and address MIB nodes, with no server or window involved.
// The fixture's nodes() turns rows of NodeSpec into MibNode objects in a LocalEnum, and the tests
// pass that list on as the place where parents are looked up by id. A node has two parents: parent
// links the full tree and decides the OID, while denseParent links the shorter tree that the
// chooser shows. Ids only connect rows; oid is the number a node adds to the dotted path.
struct NodeSpec {
  uint32_t id;
  uint32_t parent;
  uint32_t oid;
  char const* dense;
  uint32_t denseParent;
};

class MibNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  // Only the parent's id is stored, so a row may name a parent that comes later or never. Cycles
  // and missing parents are built that way.
  ref_ptr<LocalEnum<MibNode>> nodes(std::vector<NodeSpec> const& specs) {
    ref_ptr<LocalEnum<MibNode>> list = new LocalEnum<MibNode>;
    for (NodeSpec const& s : specs) {
      ref_ptr<MibNode> n = new MibNode;
      n->setId(s.id);
      n->parentID = s.parent;
      n->oid = s.oid;
      n->denseName = s.dense;
      n->denseParentID = s.denseParent;
      // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns void.
      EXPECT_TRUE(list->add(n));
    }
    return list;
  }
  static std::string oidText(std::vector<uint32_t> const& numbers) {
    std::string text;
    for (uint32_t n : numbers)
      text += (text.empty() ? "" : ".") + std::to_string(n);
    return text;
  }
};

constexpr uint32_t none = 0xFFFFFFFF;

TEST_F(MibNamesTest, NameTablesHoldEveryValue) {
  struct Case {
    MapEntry const* table;
    uint32_t value;
    char const* name;
  } const cases[] = {
      {mibTypeNames, 0, "other"},
      {mibTypeNames, 16, "32bit integer"},
      {mibTypeNames, 21, "notification type"},
      {mibTypeNames, 27, " "},
      {mibAccessNames, 0, " "},
      {mibAccessNames, 48, "create"},
      {mibAccessNames, 67, "notify"},
      {mibStatusNames, 57, "current"},
      {mibStatusNames, 39, "deprecated"},
      {mibStatusNames, 0, " "},
  };
  for (Case const& c : cases)
    EXPECT_EQ(std::string(getMapEntryEnum(c.table)->getName(c.value).c_str()), c.name) << c.value;
  // A value without an entry gives an empty name, unlike 27 above, whose name is one space.
  EXPECT_TRUE(getMapEntryEnum(mibTypeNames)->getName(17).empty()) << "no name for 17";
}

// Type 3 with access 18 moves from 2117 to 2115 once it has a child, while access 21 gives 2116
// even with one.
TEST_F(MibNamesTest, ImagesByTypeAccessAndChildren) {
  struct Case {
    uint32_t type, access;
    bool children;
    uint32_t image;
  } const cases[] = {
      {21, 18, true, 2116}, {20, 0, false, 2116}, {3, 21, true, 2116},
      {3, 18, false, 2117}, {3, 18, true, 2115},  {0, 0, true, 2115},
  };
  for (Case const& c : cases) {
    ref_ptr<MibNode> n = new MibNode;
    n->type = c.type;
    n->access = c.access;
    if (c.children)
      n->childrenIDs.push_back(5);
    EXPECT_EQ(mibNodeImageId(n), c.image) << c.type << " " << c.access;
  }
}

// From 13 the parents 12, 11 and 10 are collected and read from the top: 1.3.6.1. Node 11 counts
// although its dense name is empty.
TEST_F(MibNamesTest, AChoiceGivesTheOidUpToTheRoot) {
  // 1 iso - 3 org - 6 dod - 1 internet; 50 and 51 point at each other; 60 under a missing 99.
  auto list = nodes({{10, none, 1, "iso", none},
                     {11, 10, 3, "", none},
                     {12, 11, 6, "dod", 10},
                     {13, 12, 1, "internet", 12},
                     {50, 51, 7, "a", none},
                     {51, 50, 8, "b", none},
                     {60, 99, 4, "lost", none}});
  struct Case {
    uint32_t node;
    bool appendZero;
    bool ok;
    char const* oid;
  } const cases[] = {
      {10, false, true, "1"},    {13, false, true, "1.3.6.1"}, {13, true, true, "1.3.6.1.0"},
      {11, true, true, "1.3.0"}, {50, false, false, ""},       {51, true, false, ""},
      {60, false, false, ""},
  };
  for (Case const& c : cases) {
    vector<uint32_t> oid;
    // The leftover 42 must vanish in every case: a success replaces the old content and a failure
    // leaves the vector empty.
    oid.push_back(42);
    EXPECT_EQ(mibNodeOid(list, list->find(c.node), c.appendZero, oid), c.ok) << c.node;
    EXPECT_EQ(oidText(std::vector<uint32_t>(oid.begin(), oid.end())), c.oid) << c.node;
  }
}

// The number part runs from below the dense parent to the node. For 12 the dense parent is 10, so
// the skipped node 11 adds its 3 and the name ends in 3.6.
TEST_F(MibNamesTest, ChooserNamesAndTree) {
  auto list = nodes({{10, none, 1, "iso", none},
                     {11, 10, 3, "", none},
                     {12, 11, 6, "dod", 10},
                     {13, 12, 1, "internet", 12},
                     {14, 13, 9, "deep", 10},
                     {50, 51, 7, "a", 77},
                     {51, 50, 8, "", 77},
                     {60, 99, 4, "lost", 10}});
  struct Case {
    uint32_t node;
    char const* name;
  } const cases[] = {
      {10, "iso - 1"},
      {12, "dod - 3.6"},
      {13, "internet - 1"},
      {14, "deep - 3.6.1.9"},
      // The walk stops at the last ancestor found, and after as many steps as an OID has.
      {60, "lost - 4"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(std::string(mibChooserName(list, list->find(c.node)).c_str()), c.name);
  // Dense parent 77 is never met between 50 and 51, so only the depth limit ends the walk;
  // maxMibDepth numbers have one dot fewer.
  std::string cyclic = mibChooserName(list, list->find(50)).c_str();
  EXPECT_EQ(cyclic.rfind("a - ", 0), 0u);
  EXPECT_EQ(std::count(cyclic.begin(), cyclic.end(), '.'), long(maxMibDepth) - 1);

  // The chooser's entries: only dense names, under the dense parent, named as above.
  ref_ptr<OidChooserEnum> chooser = new OidChooserEnum(list, list);
  EXPECT_EQ(chooser->getParentId(list->find(12)), 10u);
  EXPECT_EQ(std::string(chooser->entryName(list->find(13)).c_str()), "internet - 1");
  EXPECT_NE(chooser->getIcon(list->find(13)), 0u) << "node images exist";
}

}  // namespace mibnamestest
