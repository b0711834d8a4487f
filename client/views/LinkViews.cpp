// The link views and dialogs.
#include "client/views/LinkViews.h"

#include "base/MemberListener.h"
#include "client/field/ObjectRefField.h"
#include "client/router/QenMirrors.h"
#include "client/views/LinkInterfaceCards.h"
#include "client/views/SnmpInterfaces.h"
#include "client/views/SnmpTableView.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/RadioView.h"

namespace {

// Lists links and link types in two tabs and edits one of either in a dialog. The link dialog
// rests on three enumerations that can be pointed at new contents while the form's fields keep
// hold of them: the devices on offer, and the SNMP and router interfaces of the chosen device. The
// link's map element decides the devices, through linkDeviceFilter and chooseDevices; the chosen
// device decides the interfaces, through onDeviceChosen and retarget. The enumerations must exist
// before the fields that use them.
constexpr MapEntry masteringTypes[] = {{0, "simple"}, {1, "snmp"}, {2, "qendrova"}, {0, nullptr}};

constexpr MapEntry lineStyles[] = {{0, "solid"}, {1, "dashed"}, {2, "dotted"}, {3, "zigzag"}, {0, nullptr}};

// What one end element contributes: the device itself, or the devices on the submap.
IObjectFilter* endFilter(IEnum* elements, uint32_t elementId) {
  // An end without an element is caught before the lookup, so noId is never searched for.
  BaseObject* found = elementId == BaseObject::noId ? nullptr : elements->find(elementId);
  auto* end = dynamic_cast<NetworkMapElement*>(found);
  if (!end)
    return nullptr;
  // The item type decides what itemID means: for 0 it is a device id, for 2 the id of a map that
  // the device must be on. Other items contribute no devices.
  if (end->itemType == 0)
    return filterEquals(&BaseObject::idMember, end->itemID);
  if (end->itemType == 2)
    return filterContains(memberAccess<&Device::netMapIDs>(), end->itemID);
  return nullptr;
}

}  // namespace

ref_ptr<IObjectFilter> linkDeviceFilter(IEnum* mapElements, Link const* link) {
  if (!mapElements || !link || link->netMapElementID == BaseObject::noId)
    return nullptr;
  auto* element = dynamic_cast<NetworkMapElement*>(mapElements->find(link->netMapElementID));
  if (!element)
    return nullptr;
  // A link from device 12 to submap 5 accepts device 12 and each device whose netMapIDs contain 5.
  // When only one end gives a filter, that one is used alone; when neither does, the answer is
  // null, which chooseDevices takes as no restriction.
  ref_ptr<IObjectFilter> from = endFilter(mapElements, element->linkFrom);
  ref_ptr<IObjectFilter> to = endFilter(mapElements, element->linkTo);
  if (from && to)
    return ref_ptr<IObjectFilter>(filterOr(from, to));
  return from ? from : to;
}

// ---- lists ----

LinkListPanel::LinkListPanel(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Link>() : nullptr, nullptr) {
  addStandardActions();
  AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
  addFilter("Type", memberAccess<&Link::masteringType>(), getMapEntryEnum(masteringTypes), false);
  if (maps)
    addFilter("Map", memberAccess<&Link::netMapID>(), maps, false);
  addColumn(createDeviceColumn(memberAccess<&Link::masterDevice>(), session), "Device", 100, true, false);
  addColumn(createMapEntryColumn(memberAccess<&Link::masteringType>(), masteringTypes), "Mastering Type", 100,
            true, false);
  // The map column is added even without a maps mirror, over the empty enumeration, whereas the
  // map filter above is then left out.
  addColumn(createEnumColumn(memberAccess<&Link::netMapID>(), maps ? static_cast<IEnum*>(maps) : emptyEnum()),
            "Map", 100, true, false);
  addNotesColumn();
  addDeviceIdField(memberAccess<&Link::masterDevice>());
}

LinkTypeListView::LinkTypeListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<LinkType>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1});
  addNotesColumn();
}

LinkListView::LinkListView(Session* session, IBase* parent, ObjectList* collection)
    : TabbedObjectView(parent) {
  // The panels take the tab host as their parent, not this view.
  IBase* host = tabHost();
  addTab("Links", new LinkListPanel(session, host, collection));
  addTab("Types", new LinkTypeListView(session, host, collection));
}

// ---- dialogs ----

LinkSettingsDialog::LinkSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, true, true) {
  auto* link = static_cast<Link*>(editObject());
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  // The element is looked up in the map's own list and, where the server keeps the elements of
  // every map in one list, in that.
  AMirror* mapElements = nullptr;
  if (session && link->netMapID != BaseObject::noId)
    mapElements = session->getListMirror<NetworkMapElement>(link->netMapID, false);
  AMirror* allElements = session ? session->getMirror<NetworkMapElement>() : nullptr;
  // A union is made only of two different mirrors; joining one with itself would gain nothing.
  if (mapElements && allElements && mapElements != allElements)
    elements_ = createEnumUnion(mapElements, allElements);
  else
    elements_ = mapElements ? mapElements : allElements;
  if (devices) {
    // Starts with all devices and is narrowed at once by the elements that are already here.
    deviceChoices_ = new RetargetEnum(devices);
    chooseDevices(elements_);
    // The elements may still be on their way: the choice narrows once they are in.
    for (AMirror* m : {mapElements, allElements}) {
      // The returned handles are kept because the callback captures this; the destructor lets go
      // of them before anything else.
      if (m && !m->isFresh())
        elementsFresh_.push_back(ref_ptr<IBase>(m->addFreshCb([this] { chooseDevices(elements_); })));
    }
  }
  AMirror* types = session ? session->getMirror<LinkType>() : nullptr;
  // Both start empty and must exist before the call to retarget, which points them at the link's
  // present device.
  snmpInterfaces_ = new RetargetEnum(nullptr);
  qenInterfaces_ = new RetargetEnum(nullptr);
  retarget(link->masterDevice);
  Form* f = form();
  if (f) {
    f->addPage("General", 1);
    if (devices) {
      ref_ptr<ObjectRefField> device =
          createObjectRefField("Device", &link->masterDevice, session, devices, deviceChoices_);
      f->addView(device);
      // The field's choice side is kept so that onDeviceChosen can read the device from the form
      // and not from the link.
      deviceChoice_ = static_cast<IChoiceView*>(device->getInterface(IChoiceView::id));
      if (deviceChoice_)
        deviceSubscription_ =
            subscribe(deviceChoice_->changeEvent(), makeListener(this, &LinkSettingsDialog::onDeviceChosen));
    }
    RadioView* mastering =
        createRadioView("Mastering Type", &link->masteringType, getMapEntryEnum(masteringTypes), true);
    f->addView(mastering);
    addLinkInterfaceCards(f, mastering, &link->masterInterface, snmpInterfaces_, qenInterfaces_);
    f->addView(createCheckedNumberView("Speed", &link->speed), "bps");
    if (types) {
      // A link without a type holds noId, so that id gets an entry of its own.
      ref_ptr<IEnum> typeChoices = createEnumWithEntry(types, BaseObject::noId, "unknown");
      f->addView(createObjectRefField("Type", &link->typeID, session, types, typeChoices));
    }
    f->addPage("History", 1);
    f->addView(createCheckView("Graph Bit Rate", &link->history));
    history_ = new SourceChart(session, f, vector<uint32_t>{link->txDataSourceID, link->rxDataSourceID});
  }
  loadForm();
}

LinkSettingsDialog::~LinkSettingsDialog() {
  // The callbacks and the subscription go first, so that neither can call into a dialog that is
  // partly destroyed.
  elementsFresh_ = vector<ref_ptr<IBase>>();
  deviceSubscription_ = nullptr;
  qenMirror_ = nullptr;
  history_ = nullptr;
}

void LinkSettingsDialog::chooseDevices(IEnum* elements) {
  AMirror* devices = session() ? session()->getMirror<Device>() : nullptr;
  if (!devices || !deviceChoices_)
    return;
  ref_ptr<IObjectFilter> filter = linkDeviceFilter(elements, static_cast<Link*>(editObject()));
  ref_ptr<IEnum> offered = filter ? ref_ptr<IEnum>(filterEnum(devices, filter)) : ref_ptr<IEnum>(devices);
  // Without a filter the device mirror itself is offered, and nothing happens if it is already the
  // inner enumeration. A filtered enumeration is made anew at each call and so replaces the one
  // before.
  if (offered.get() != deviceChoices_->inner())
    deviceChoices_->retarget(offered);
}

void LinkSettingsDialog::onDeviceChosen(IEvent*) {
  if (deviceChoice_)
    retarget(deviceChoice_->getValue());
}

void LinkSettingsDialog::retarget(uint32_t deviceId) {
  // Choosing the same device again keeps its mirror. The test on qenMirror_ lets the first call
  // through whatever targetDevice_ holds, and the work is repeated as long as there is no mirror.
  if (deviceId == targetDevice_ && qenMirror_)
    return;
  targetDevice_ = deviceId;
  Session* s = session();
  // No device, no interfaces: noId would offer every polled interface of the server.
  ref_ptr<IEnum> snmp = deviceId == BaseObject::noId ? nullptr : getDeviceSnmpInterfaces(s, deviceId);
  snmpInterfaces_->retarget(snmp);
  qenMirror_ = deviceId == BaseObject::noId ? nullptr : createQenInterfaceMirror(s, deviceId);
  qenInterfaces_->retarget(qenMirror_);
}

LinkTypeSettingsDialog::LinkTypeSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                               ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  // The rows below are given pointers into the edit object, so it must live as long as the form
  // uses them.
  auto* type = static_cast<LinkType*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(type)), 1, 0xFFFFFFFF));
    f->addView(createEnumComboView("Style", &type->style, getMapEntryEnum(lineStyles), false));
    f->addView(createIntegerView("Thickness", &type->thickness, 10, 1, 100));
    f->addView(
        createEnumComboView("Snmp Type", &type->snmpType, getMapEntryEnum(snmpInterfaceTypesWithAny), false));
    f->addView(createCheckedNumberView("Speed", &type->snmpSpeed), "bps");
  }
  loadForm();
}
