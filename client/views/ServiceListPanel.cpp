// The service list: its filters, columns, row commands, "Probe Settings" and discovery.
#include "client/views/ServiceListPanel.h"

#include "base/MemberListener.h"
#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/views/ImageChoiceEnum.h"
#include "client/views/ServiceViews.h"
#include "client/views/ServicesOfDevice.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/ClientService.h"
#include "common/types/Device.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/enum/SortedEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableMenuBinder.h"

// Shows services in a table and turns menu choices and button presses into commands sent through
// the mirrors. The constructor fixes the mode: a limited list takes its rows from an index by
// device and gets "Discover", while an unlimited one gets the "Type" and "Map" filters and a
// "Device" column. In a limited list setDevice has to come first, because createWindow and the
// discovery work with the device_ it stores. Discovery runs in a loop of state: onDiscover sets
// discovering_ and the button text, sendDiscovery keeps the request in pending_, and
// onDiscoveryReply puts both back.
ServiceListPanel::ServiceListPanel(Session* session, IBase* parent, bool limited, uint32_t)
    : ListPanel(parent, session, serviceMirror(session), nullptr),
      limited_(limited),
      ownSubscriptions_(createSubscriptionList()) {
  addStandardActions();
  Table* t = table();
  if (t)
    serviceMenu_ = new TableMenuBinder(t, this, &ServiceListPanel::onServiceMenu,
                                       &ServiceListPanel::onServiceMenuCommand);
  if (limited_ && collection() && objectTable()) {
    // The device's services come from an index by device: a list that switches devices (the
    // add-device wizard, a dialog per device) does not walk every service each time.
    deviceServices_ = new ServicesOfDevice(collection());
    // From here the rows come from the index, so setDevice steers it directly and needs its filter
    // only when no index was made.
    objectTable()->setSource(deviceServices_);
  }
  addFilter("Status", memberAccess<&Service::status>(), getServiceStatusChoices(), false);
  AMirror* probes = session ? session->getMirror<Probe>() : nullptr;
  if (limited_) {
    if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr) {
      bar->addSpacer(discoverSeparator);
      bar->addItem(discoverItem, "Discover", nullptr, nullptr, "");
      ownSubscriptions_->add(bar->itemEvent(discoverItem),
                             makeListener(this, &ServiceListPanel::onDiscoverButton));
    }
  } else {
    AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
    AMirror* devices = session ? session->getMirror<Device>() : nullptr;
    if (probes)
      addFilter("Type", memberAccess<&Service::probeID>(), probes, false);
    if (maps && devices && collection()) {
      // A service holds no map ids itself. The indirection below follows Service::deviceID into
      // the device mirror, and netMapIDs is read from the device found there.
      ref_ptr<SortedEnum> byMap = createSortedEnum(nullptr, memberAccess<&Device::netMapIDs>(), maps, true);
      byMap->addIndirection(memberAccess<&Service::deviceID>(), devices, false);
      byMap->setSource(collection());
      addFilterView("Map", byMap);
    }
    addColumn(createDeviceColumn(memberAccess<&Service::deviceID>(), session), "Device", 100, true, false);
  }
  // Without a probe mirror the column is still added, over an empty enum, so the set of columns
  // depends on limited_ alone.
  addColumn(
      createEnumColumn(memberAccess<&Service::probeID>(), probes ? static_cast<IEnum*>(probes) : emptyEnum()),
      "Type", 100, true, false);
  addColumn(createTextColumn(memberAccess<&Service::problemDescription>()), "Problem", 150, true, false);
  // Only the unlimited list has the "Device" column, so each mode has its own order; check both
  // when the columns above change.
  if (t)
    t->setSortOrder(limited_ ? vector<uint32_t>{1, 1} : vector<uint32_t>{2, 1, 1, 1});
  addNotesColumn();
  addDeviceIdField(memberAccess<&Service::deviceID>());
}

ServiceListPanel::~ServiceListPanel() {
  // The requests go first: their reply callback holds a bare pointer to this panel, and dropping a
  // request drops its reply.
  pending_ = vector<ref_ptr<IBase>>();
  deviceServices_ = nullptr;
  serviceMenu_ = nullptr;
  ownSubscriptions_ = nullptr;
}

IBase* ServiceListPanel::createWindow(ObjectArray* objects) {
  if (!objects || objects->empty() || !collection())
    return nullptr;
  // Set before the dialog is built, because its constructor looks at deviceID to decide whether
  // the device can still be chosen.
  if (limited_)
    static_cast<Service*>(objects->at(0))->deviceID = device_;
  return static_cast<IBase*>(new ServiceSettingsDialog(pane(), session(), collection(), objects));
}

void ServiceListPanel::setDevice(uint32_t deviceId) {
  if (!limited_)
    return;
  device_ = deviceId;
  // The same rows as a base filter on the device would keep.
  if (deviceServices_)
    deviceServices_->setDevice(deviceId);
  else
    setFilter(filterEquals(memberAccess<&Service::deviceID>(), deviceId));
}

// ---- row commands ----

void ServiceListPanel::onServiceMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  // A menu opened without a row object gets none of these items.
  if (!e->object)
    return;
  e->menu->addItem(reprobeItem, "Reprobe", false);
  e->menu->addItem(ackItem, "Ack", false);
  e->menu->addItem(unackItem, "Unack", false);
  e->menu->addItem(probeSettingsItem, "Probe Settings", false);
}

void ServiceListPanel::onServiceMenuCommand(IEvent* event) {
  auto* choice = static_cast<MenuEvent*>(event);
  // Keeps the panel alive until the handler returns, even if a command or an opened window
  // releases the last other reference.
  ref_ptr<ServiceListPanel> self = this;
  switch (choice->getItemId()) {
    case reprobeItem:
      sendToSelected(reprobeCommand);
      break;
    case ackItem:
      sendToSelected(ackCommand);
      break;
    case unackItem:
      sendToSelected(unackCommand);
      break;
    case probeSettingsItem:
      // The other commands act on the whole selection; this one takes the single id carried by the
      // menu event.
      openProbeSettings(uint32_t(choice->getValue()));
      break;
    default:
      break;
  }
}

void ServiceListPanel::sendToSelected(uint32_t command) {
  Table* t = table();
  AMirror* services = collection();
  if (!t || !services)
    return;
  vector<uint32_t> ids;
  t->getSelectedIds(ids);
  // The test comes before the decrement, so the unsigned index is fine: 3 ids visit 2, 1, 0, and
  // an empty selection ends at once. Each id is looked up again, so one no longer in the mirror is
  // skipped.
  for (uint32_t i = ids.size(); i-- > 0;) {
    if (BaseObject* service = services->find(ids[i]))
      (void)services->sendCommand(command, AMirror::ReplyCallback(), service, true);
  }
}

void ServiceListPanel::openProbeSettings(uint32_t serviceId) {
  Session* s = session();
  auto* service = collection() ? dynamic_cast<Service*>(collection()->find(serviceId)) : nullptr;
  AMirror* probes = s ? s->getMirror<Probe>() : nullptr;
  Opener* opener = s ? findOpener(s) : nullptr;
  if (!service || !probes || !opener || service->probeID == BaseObject::noId)
    return;
  opener->openId(probes, service->probeID, pane());
}

// ---- discovery ----

void ServiceListPanel::onDiscoverButton(IEvent*) {
  onDiscover();
}

void ServiceListPanel::onDiscover() {
  if (!limited_ || device_ == BaseObject::noId)
    return;
  if (!discovering_) {
    sendDiscovery(startDiscoveryCommand);
    discovering_ = true;
    if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr)
      bar->setItemText(discoverItem, "Cancel");
    return;
  }
  // Stopping leaves discovering_ and the "Cancel" text as they are until a reply arrives; another
  // press before that sends the stop command again.
  sendDiscovery(stopDiscoveryCommand);
}

void ServiceListPanel::sendDiscovery(uint32_t command) {
  Session* s = session();
  AMirror* devices = s ? s->getMirror<Device>() : nullptr;
  if (!devices)
    return;
  // The command travels with a fresh object that is given just the id, so the device need not be
  // found in the mirror.
  ref_ptr<BaseObject> bare = devices->createObject();
  bare->setId(device_);
  // The panel keeps the request: dropping it (the panel goes) drops the reply with it.
  ref_ptr<IBase> request = devices->sendCommand(
      command, [this](ob::message const&) { onDiscoveryReply(); }, bare, true);
  if (request)
    pending_.push_back(request);
}

void ServiceListPanel::onDiscoveryReply() {
  ref_ptr<ServiceListPanel> self = this;
  // The callback ignores the message, so a reply to either the start or the stop command ends the
  // running state.
  discovering_ = false;
  if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr)
    bar->setItemText(discoverItem, "Discover");
}
