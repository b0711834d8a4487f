// What the MIB views show for a node: the names of its type, access and status, its image, its
// OID from the root and its name in the OID chooser. Parent chains are followed a bounded number
// of steps, so a cycle in the server's parentID data ends the walk instead of looping.
#pragma once

#include <cstdint>

#include "common/object/ArrayEnum.h"
#include "common/object/IEnum.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Icon;
class MibNode;

// An OID has at most 128 numbers; a parent chain longer than that is broken (a cycle).
inline constexpr uint32_t maxMibDepth = 128;

// The (value, text) tables of a node's type, access and status, ended by a null name.
extern MapEntry const mibTypeNames[];
extern MapEntry const mibAccessNames[];
extern MapEntry const mibStatusNames[];

// The node's bitmap: 2116 for traps, notifications and nodes without access, else 2117 for
// leaves, else 2115.
[[nodiscard]] uint32_t mibNodeImageId(MibNode const* node);
// That bitmap, loaded once for the run.
Icon* mibNodeImage(MibNode const* node);

// The node's OID: the oid numbers from the root down to the node, with a final 0 when asked.
// False (oid left empty) when some node on the way is missing from `nodes` or the chain does not
// end.
[[nodiscard]] bool mibNodeOid(IEnum* nodes, MibNode* node, bool appendZero, vector<uint32_t>& oid);

// "<denseName> - <path>": the oid numbers from just below the dense parent down to the node
// (or from the last ancestor found), joined by ".".
string mibChooserName(IEnum* nodes, MibNode* node);
