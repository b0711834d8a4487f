// The add wizards as the shell's services: the add-device wizard without a map for the device
// services, and the four add wizards at a map point as the map window's factories.
#include "client/wizard/WizardServices.h"

#include "client/map/MapWizards.h"
#include "client/object/DeviceServices.h"
#include "client/wizard/AddDeviceWizard.h"
#include "client/wizard/AddLinkWizard.h"
#include "client/wizard/AddNetworkWizard.h"
#include "client/wizard/SubmapWizard.h"
#include "common/session/Session.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"

namespace {

void showWizard(Wizard* wizard) {
  if (TopWindow* top = wizard->topWindow())
    top->getWindow()->show(true);
}

ref_ptr<IBase> openWizard(Session* session, uint32_t address) {
  ref_ptr<AddDeviceWizard> wizard = new AddDeviceWizard(session, nullptr, Point{}, nullptr, address);
  showWizard(wizard);
  return ref_ptr<IBase>(wizard.get());
}

AMirror* mapElements(Session* session) {
  return session ? session->getMirror<NetworkMapElement>() : nullptr;
}

// A wizard holds itself until it lets go of itself; the map window takes its own reference.
IBase* openItemWizard(Session* session, IWindow*, NetworkMap* map, int kind, Point mapPoint) {
  AMirror* elements = mapElements(session);
  Wizard* wizard = nullptr;
  switch (kind) {
    case 0:
      wizard = new AddDeviceWizard(session, elements, mapPoint, map);
      break;
    case 1:
      wizard = new AddNetworkWizard(session, elements, mapPoint, map);
      break;
    case 2:
      wizard = new SubmapWizard(session, elements, mapPoint, map);
      break;
    default:
      return nullptr;
  }
  showWizard(wizard);
  return wizard;
}

IBase* openLinkWizard(Session* session, IWindow*, NetworkMap* map, NetworkMapElement* from,
                      NetworkMapElement* to) {
  Wizard* wizard = new AddLinkWizard(session, mapElements(session), map, from, to);
  showWizard(wizard);
  return wizard;
}

}  // namespace

void registerWizardServices() {
  DeviceServices services = deviceServices();
  services.openAddDeviceWizard = &openWizard;
  [[maybe_unused]] DeviceServices before = setDeviceServices(services);
  MapWizards::install(&openItemWizard, &openLinkWizard);
}
