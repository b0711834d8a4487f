// The process-wide SNMP settings and their shipped defaults.
#include "common/types/SnmpSettings.h"

SnmpSettings& snmpSettings() {
  static SnmpSettings settings{string("quiver")};
  return settings;
}
