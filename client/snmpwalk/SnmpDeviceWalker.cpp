// The device walker's start.
#include "client/snmpwalk/SnmpDeviceWalker.h"

#include "client/snmpwalk/SnmpWalkType.h"
#include "common/session/Session.h"
#include "common/types/Device.h"

// Copies address, profile and agent from the mirrored device into the walker's settings and calls
// start() last, once they are complete.
SnmpDeviceWalker::SnmpDeviceWalker(Session* session, uint32_t deviceId, uint32_t agentId)
    : SnmpResultWalker(session) {
  AMirror* devices = session->getMirror<Device>();
  auto* device = devices ? dynamic_cast<DeviceFields*>(devices->find(deviceId)) : nullptr;
  if (!device || device->addresses.empty())
    return;
  address = device->addresses[0];
  this->agentId = agentId;
  useProfile(device->snmpProfileID);
  // noId keeps the caller's agent, 0 is turned into noId, and another id is used as it is.
  if (device->agentID != BaseObject::noId)
    this->agentId = device->agentID == 0 ? BaseObject::noId : device->agentID;
  walkType = snmpWalkAll;
  start();
}
