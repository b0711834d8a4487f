// The names of the walk kinds.
#include "client/snmpwalk/SnmpWalkType.h"

char const* snmpWalkTypeName(uint32_t type) {
  static char const* const names[snmpWalkTypeCount] = {"all", "subtree", "specific oid"};
  return type < snmpWalkTypeCount ? names[type] : "";
}
