// The table OID from an entry node's parent chain, safe against damaged chains.
#include "client/snmpwalk/SnmpTableOid.h"

#include "common/object/gen/TypeClasses.h"
#include "runtime/Ostream.h"
#include "runtime/Set.h"

namespace {

constexpr uint32_t noParent = 0xFFFFFFFF;

}  // namespace

bool snmpTableOid(IEnum* mib, uint32_t entryId, Oid& out) {
  if (!mib)
    return false;
  vector<uint32_t> reversed;
  set<uint32_t> seen;
  uint32_t id = entryId;
  for (;;) {
    MibNode* node = dynamic_cast<MibNode*>(mib->find(id));
    if (!node)
      return false;
    if (!seen.insert(id).inserted) {
      // The server's MIB loops back on itself: a walk up it would never reach a root.
      cout << "snmp table: MIB node " << id << " is its own ancestor below entry " << entryId << "\n";
      return false;
    }
    reversed.push_back(node->oid);
    if (reversed.size() > snmpMaxOidParts + 1)
      return false;
    if (node->parentID == noParent)
      break;
    id = node->parentID;
  }
  // Leave out the entry's own part, then turn root first.
  Oid table;
  for (size_t i = reversed.size(); i-- > 1;)
    table.parts.push_back(reversed[i]);
  out = table;
  return true;
}
