// OIDs through the MIB tree the server keeps ("Mib Node" objects of a MIB enumeration): the text
// with node names (iso.org.dod.internet.99.7) and back. A null enumeration means numbers only.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "common/snmp/Oid.h"
#include "common/snmp/text/OidText.h"

// The child of parent whose sub-identifier is number: the first of parent's children the
// enumeration finds; for a null parent, the first root (no parent) in the enumeration's order.
// Entries that are not MIB nodes are passed over. Null when there is none.
MibNode* findMibChild(IEnum* mib, MibNode* parent, uint32_t number);
// The parts joined by "."; each part the walk down the tree reaches shows as its node's name,
// from the first part without a node on as numbers.
string oidToText(Oid const& oid, IEnum* mib);
// Appends the parts the text names to oid. Components are decimal numbers (at most 2^32 - 1) or,
// with a MIB, names of the children of the node reached so far. Fails on an empty component, an
// unknown name, a name without a MIB or after a number the tree does not hold, a number beyond 32
// bits, and more than MAX_OID_TEXT_PARTS parts in oid; the parts read before the fault stay.
[[nodiscard]] bool textToOid(string const& text, IEnum* mib, Oid& oid);
