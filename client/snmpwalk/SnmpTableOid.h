// The OID of a MIB table found from its entry node by following the nodes' parents up to a root
// of the server's MIB.
#pragma once

#include <cstdint>

#include "client/snmpwalk/SnmpTableIndex.h"
#include "common/object/IEnum.h"
#include "common/snmp/Oid.h"

// The table's OID: the "oid" parts of the entry's ancestors, root first, ending with the table
// node (the entry's own part left out). False, out unchanged, when a node is missing from mib,
// is not a MIB node, is met twice on the way up (a cycle: logged) or the chain is longer than
// an OID may be.
[[nodiscard]] bool snmpTableOid(IEnum* mib, uint32_t entryId, Oid& out);
