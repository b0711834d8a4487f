// The MIB name tables, node images and parent-chain walks.
#include "client/mib/MibNames.h"

#include <algorithm>

#include "common/convert/text/NumberText.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/control/Control.h"

// Turns MIB node fields into display text, image ids and numeric OIDs. The tables pair codes with
// names, and their null text marks the end, since key 0 is also a real entry. Both OID walks climb
// by parentID, collect numbers leaf first and emit them reversed; maxMibDepth ends them even if
// parents form a cycle.
MapEntry const mibTypeNames[] = {
    {0, "other"},
    {1, "object identifier"},
    {2, "octet string"},
    {3, "integer"},
    {4, "network address"},
    {5, "ip address"},
    {6, "counter"},
    {7, "gauge"},
    {8, "timeticks"},
    {9, "opaque"},
    {10, "null"},
    {11, "64bit counter"},
    {12, "bit string"},
    {13, "nsap address"},
    {14, "unsigned integer"},
    {15, "32bit unsigned integer"},
    {16, "32bit integer"},
    {20, "trap type"},
    {21, "notification type"},
    {22, "object group"},
    {23, "notification group"},
    {24, "module identity"},
    {25, "agent capabilities"},
    {26, "module compliance"},
    {27, " "},
    {0, nullptr},
};

// Keys are not in ascending order (67 precedes 48), so a binary search would fail here.
MapEntry const mibAccessNames[] = {
    {0, " "},          {18, "read only"}, {19, "read write"}, {20, "write only"},
    {21, "no access"}, {67, "notify"},    {48, "create"},     {0, nullptr},
};

MapEntry const mibStatusNames[] = {
    {0, " "},           {23, "mandatory"}, {24, "optional"}, {25, "obsolete"},
    {39, "deprecated"}, {57, "current"},   {0, nullptr},
};

uint32_t mibNodeImageId(MibNode const* node) {
  // Tested before the children, so a node with access 21 gets 2116 even when it has some.
  if (node->type == 20 || node->type == 21 || node->access == 21)
    return 2116;
  return node->childrenIDs.empty() ? 2117 : 2115;
}

Icon* mibNodeImage(MibNode const* node) {
  // programImage keeps each image for the run.
  return programImage(mibNodeImageId(node));
}

bool mibNodeOid(IEnum* nodes, MibNode* node, bool appendZero, vector<uint32_t>& oid) {
  // Cleared first and filled only after a complete walk, so a failure leaves oid empty.
  oid.clear();
  vector<uint32_t> reversed;
  BaseObject* at = node;
  while (at) {
    if (reversed.size() >= maxMibDepth)
      return false;
    auto* n = static_cast<MibNode*>(at);
    reversed.push_back(n->oid);
    if (n->parentID == BaseObject::noId)
      break;
    at = nodes->find(n->parentID);
    if (!at)
      return false;
  }
  for (uint32_t i = reversed.size(); i > 0; --i)
    oid.push_back(reversed[i - 1]);
  if (appendZero)
    oid.push_back(0);
  return true;
}

string mibChooserName(IEnum* nodes, MibNode* node) {
  uint32_t numbers[maxMibDepth];
  uint32_t count = 0;
  auto* at = node;
  while (at && count < maxMibDepth) {
    numbers[count++] = at->oid;
    // The dense parent's own number is left out: oid 1 under oid 2 under the dense parent gives
    // "name - 2.1". Unlike in mibNodeOid, a missing parent just ends the path.
    if (at->parentID == BaseObject::noId || at->parentID == node->denseParentID)
      break;
    at = static_cast<MibNode*>(nodes->find(at->parentID));
  }
  string name = node->denseName;
  name += " - ";
  for (uint32_t i = count; i > 0; --i) {
    name += formatUnsigned(numbers[i - 1], 10);
    if (i > 1)
      name += ".";
  }
  return name;
}
