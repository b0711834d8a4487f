// What the client shell asks of the object views about devices: finding a device by address,
// the tools that run on a device, showing a device on its map and the add-device wizard. The
// object views sit above the shell and install these at start-up, so the shell never includes
// their headers; until they do, every service answers "none" and does nothing. Event-loop
// thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "common/object/IEnum.h"

class Session;

struct DeviceServices {
  // The device of the session's device list that has the IPv4 address among its addresses.
  function<ref_ptr<BaseObject>(Session* session, uint32_t address)> findDeviceByAddress;
  // That device, or else a new device object (in no list) whose only address is the address.
  function<ref_ptr<BaseObject>(Session* session, uint32_t address)> findOrMakeDevice;
  // The tools that can run on the device (which may be null); entry ids are tool ids.
  function<ref_ptr<IEnum>(Session* session, BaseObject* device)> getDeviceTools;
  function<void(Session* session, BaseObject* device, uint32_t toolId)> runTool;
  // Opens the map that holds the device's element; noId does nothing.
  function<void(Session* session, uint32_t deviceId)> showOnMap;
  // The new wizard's widget, prefilled with the address unless it is 0.
  function<ref_ptr<IBase>(Session* session, uint32_t address)> openAddDeviceWizard;
};

// Installs the services (copied) and answers the ones installed before.
DeviceServices setDeviceServices(DeviceServices const& services);
DeviceServices const& deviceServices();

// The calls as the shell makes them: each answers "none" (null, an empty enumeration) or does
// nothing when its service is not installed.
ref_ptr<BaseObject> findDeviceByAddress(Session* session, uint32_t address);
ref_ptr<BaseObject> findOrMakeDevice(Session* session, uint32_t address);
ref_ptr<IEnum> getDeviceTools(Session* session, BaseObject* device);
void runTool(Session* session, BaseObject* device, uint32_t toolId);
void showOnMap(Session* session, uint32_t deviceId);
ref_ptr<IBase> openAddDeviceWizard(Session* session, uint32_t address);
