// SnmpDeviceWalker: a walk of a device's whole MIB through its first address and profile, started
// at once, whose tree the expression editor offers as an OID chooser.
#pragma once

#include <cstdint>

#include "client/snmpwalk/SnmpResultWalker.h"

class SnmpDeviceWalker final : public SnmpResultWalker {
 public:
  // Idle when the device is unknown or has no address; the device's own agent, when it names
  // one, replaces agentId (0 meaning the server itself).
  SnmpDeviceWalker(Session* session, uint32_t deviceId, uint32_t agentId);

 protected:
  ~SnmpDeviceWalker() override = default;
};
