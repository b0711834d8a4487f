// The add-device wizard without a map, for the shell's device services.
#include "client/wizard/WizardServices.h"

#include "client/object/DeviceServices.h"
#include "client/wizard/AddDeviceWizard.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"

namespace {

ref_ptr<IBase> openWizard(Session* session, uint32_t address) {
  ref_ptr<AddDeviceWizard> wizard = new AddDeviceWizard(session, nullptr, Point{}, nullptr, address);
  if (TopWindow* top = wizard->topWindow())
    top->getWindow()->show(true);
  return ref_ptr<IBase>(wizard.get());
}

}  // namespace

void registerWizardServices() {
  DeviceServices services = deviceServices();
  services.openAddDeviceWizard = &openWizard;
  [[maybe_unused]] DeviceServices before = setDeviceServices(services);
}
