// The kinds of SNMP walk and the names the walk window shows for them.
#pragma once

#include <cstdint>

enum SnmpWalkType : uint32_t {
  // From the start of the MIB to its end.
  snmpWalkAll = 0,
  // The subtree below the start OID.
  snmpWalkSubtree = 1,
  // One get of the start OID itself.
  snmpWalkSpecificOid = 2,
};

inline constexpr uint32_t snmpWalkTypeCount = 3;

// "all", "subtree", "specific oid"; the empty text for another value.
char const* snmpWalkTypeName(uint32_t type);
