// The stand-ins of the object views' MIB helper, notification popup and two list views.
#include "client/session/ServiceStandIns.h"

#include "client/panel/AllObjects.h"
#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "common/object/EnumCombinators.h"
#include "common/types/Device.h"
#include "gui/table/ColumnFactories.h"

namespace {

void* standInName(BaseObject* o) {
  return BaseObject::nameMember(o);
}

void* standInAddresses(BaseObject* o) {
  return &static_cast<Device*>(o)->addresses;
}

// Stand-in until the object views' list of object lists: the root list's entries by name.
IPanel* makeStandInListOfLists(Session* session, IBase* parent, ObjectList*) {
  auto* panel = new ListPanel(parent, session, session->rootMirror(), nullptr);
  panel->addColumn(createTextColumn(standInName), "Name", 200, true, false);
  panel->addStandardActions();
  return panel;
}

// Stand-in until the object views' device list: the devices by name and addresses.
IPanel* makeStandInDeviceList(Session* session, IBase* parent, ObjectList*) {
  auto* panel = new ListPanel(parent, session, session->getMirror<Device>(), nullptr);
  panel->addColumn(createTextColumn(standInName), "Name", 160, true, false);
  panel->addColumn(createAddressListColumn(standInAddresses), "Address", 120, true, false);
  panel->addStandardActions();
  return panel;
}

ViewRegistration standInListViews("Object List", &makeStandInListOfLists, true);
ViewRegistration standInDeviceViews("Device", &makeStandInDeviceList, true);

// Stand-in until the object views' enumeration of everything a panel element can show: the root
// list's collections and the panels.
IEnum* standInAllObjects(Session* session) {
  AMirror* root = session ? session->rootMirror() : nullptr;
  AMirror* panels = session ? session->getMirror<Panel>() : nullptr;
  if (!root || !panels)
    return nullptr;
  return createEnumUnion(root, panels);
}

}  // namespace

void installStandInAllObjects() {
  // A factory installed before (the object views', a test's) stays.
  if (AllObjectsFactory before = setAllObjectsFactory(&standInAllObjects))
    setAllObjectsFactory(before);
}

MibHelper::MibHelper(Session* session) : session_(session) {
  mibNodes_ = session->getMirror<MibNode>();
}

NotificationPopup* createNotificationPopup(Session* session) {
  return new NotificationPopup(session);
}
