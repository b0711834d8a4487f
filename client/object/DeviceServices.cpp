// The installed device services and the calls that fall back to "none" without them.
#include "client/object/DeviceServices.h"

#include <utility>

namespace {

// Keeps one process-wide set of callbacks and forwards each device request to the matching one.
// Installing replaces the whole set, and a wrapper looks its callback up at the time of the call,
// so a change takes effect with the next request. The set is created on first use and not deleted,
// so it stays usable while other statics are destroyed at exit.
DeviceServices& installedDeviceServices() {
  static DeviceServices* services = new DeviceServices;
  return *services;
}

}  // namespace

DeviceServices setDeviceServices(DeviceServices const& services) {
  // Copied before the assignment below overwrites it, so that the caller can reinstall the earlier
  // set.
  DeviceServices before = installedDeviceServices();
  installedDeviceServices() = services;
  return before;
}

DeviceServices const& deviceServices() {
  return installedDeviceServices();
}

ref_ptr<BaseObject> findDeviceByAddress(Session* session, uint32_t address) {
  auto const& f = installedDeviceServices().findDeviceByAddress;
  return f ? f(session, address) : nullptr;
}

ref_ptr<BaseObject> findOrMakeDevice(Session* session, uint32_t address) {
  auto const& f = installedDeviceServices().findOrMakeDevice;
  return f ? f(session, address) : nullptr;
}

ref_ptr<IEnum> getDeviceTools(Session* session, BaseObject* device) {
  auto const& f = installedDeviceServices().getDeviceTools;
  ref_ptr<IEnum> tools = f ? f(session, device) : nullptr;
  // A service that is installed but answers null also ends in the empty enumeration.
  return tools ? tools : ref_ptr<IEnum>(emptyEnum());
}

void runTool(Session* session, BaseObject* device, uint32_t toolId) {
  if (auto const& f = installedDeviceServices().runTool)
    f(session, device, toolId);
}

void showOnMap(Session* session, uint32_t deviceId) {
  if (deviceId == BaseObject::noId)
    return;
  if (auto const& f = installedDeviceServices().showOnMap)
    f(session, deviceId);
}

ref_ptr<IBase> openAddDeviceWizard(Session* session, uint32_t address) {
  auto const& f = installedDeviceServices().openAddDeviceWizard;
  return f ? f(session, address) : nullptr;
}
