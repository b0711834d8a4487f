// The registered object services and their stand-ins.
#include "client/panel/ObjectServices.h"

#include "common/object/IEnum.h"

// Routes calls for object views, tools and wizards through one process-wide table of function
// pointers. The table is a function-local static, built on first use, so a registration made
// during static initialisation already finds it constructed. Each forwarder reads its pointer at
// every call, so a replacement takes effect from the next call.
ObjectServices& objectServices() {
  static ObjectServices services;
  return services;
}

IEnum* createAllObjectsEnum(Session* session) {
  auto make = objectServices().createAllObjectsEnum;
  // A registered function may answer null too; that also becomes the empty enumeration.
  IEnum* made = make ? make(session) : nullptr;
  return made ? made : emptyEnum();
}

IEnum* getDeviceTools(Session* session, Device* device) {
  auto make = objectServices().getDeviceTools;
  IEnum* made = make ? make(session, device) : nullptr;
  return made ? made : emptyEnum();
}

void runTool(Session* session, Device* device, uint32_t toolId) {
  if (auto run = objectServices().runTool)
    run(session, device, toolId);
}

Device* findDeviceByAddress(Session* session, uint32_t address) {
  auto find = objectServices().findDeviceByAddress;
  return find ? find(session, address) : nullptr;
}

Device* findOrMakeDevice(Session* session, uint32_t address) {
  auto find = objectServices().findOrMakeDevice;
  // With nothing registered no device is made, so callers must handle null here as well.
  return find ? find(session, address) : nullptr;
}

void showOnMap(Session* session, uint32_t deviceId) {
  if (auto show = objectServices().showOnMap)
    show(session, deviceId);
}

IBase* openAddDeviceWizard(Session* session, uint32_t address) {
  auto open = objectServices().openAddDeviceWizard;
  return open ? open(session, address) : nullptr;
}
