// The SNMP interfaces of a device as the views choose from them: the rows of the server's
// "Snmp Interface" table that were polled from the device (its agent, its first address), named
// by their interface index, and the request that makes the server poll a table for a device.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/AMirror.h"

class IEnum;
class Session;

// The rows of one device: the row's agent is the device's (the configuration's agent when the
// device names none) and its address the device's first one. A device without addresses, or one
// the session does not know, matches nothing.
class DeviceRowsFilter final : public RefCountedAs<IObjectFilter> {
 public:
  DeviceRowsFilter(Session* session, uint32_t deviceId) : session_(session), deviceId_(deviceId) {}
  bool matches(BaseObject const* object) override;

 private:
  ref_ptr<Session> session_;
  uint32_t deviceId_;
};

// Asks the server to poll the table of the mirror for the device (command 30 on the mirror's
// list with its agent, first address and SNMP profile); nothing for a device without addresses.
void requestSnmpTable(Session* session, AMirror* table, uint32_t deviceId);
// The interface names polled by the agent from the address, keyed by interface index.
[[nodiscard]] ref_ptr<IEnum> getSnmpInterfaceNames(Session* session, uint32_t agent, uint32_t address);
// The device's interface names keyed by interface index, after asking for a fresh poll; every
// polled interface for noId. Null without the interface table.
[[nodiscard]] ref_ptr<IEnum> getDeviceSnmpInterfaces(Session* session, uint32_t deviceId);
