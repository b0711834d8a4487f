// The program's SNMP settings: the community a new SNMP profile starts with. It used to be built
// into every new profile and into the process-wide fallback profile; as a setting it can be
// changed or emptied before any profile is made. Event-loop thread only.
#pragma once

#include "runtime/String.h"

struct SnmpSettings {
  // The community of new profiles; the shipped default is "quiver".
  string defaultCommunity;
};

// The process-wide settings, at their shipped defaults until changed.
SnmpSettings& snmpSettings();
