// The add-device wizard.
#include "client/wizard/AddDeviceWizard.h"

#include "common/convert/text/AddressText.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "message/Ids.h"

namespace {

// Adds a device in two pages, address and login first and services second, and then places it on a
// network map. Moving to the second page sends the device; its reply brings the id that both the
// services panel and the map element refer to, so the element has to come after that reply. The
// added flags record which objects have been confirmed, so that stepping back or cancelling
// removes just those. The services panel comes from hooks shared by the whole program, which must
// be set before a wizard is built, or its second page holds only the note.
AddDeviceServicesPanel& servicesPanel() {
  static AddDeviceServicesPanel panel;
  return panel;
}

}  // namespace

void setAddDeviceServicesPanel(AddDeviceServicesPanel const& panel) {
  servicesPanel() = panel;
}

AddDeviceWizard::AddDeviceWizard(Session* session, AMirror* elements, Point point, NetworkMap* map,
                                 uint32_t address)
    : AddWizard(session, "Add Device"),
      elements_(elements),
      devices_(session ? session->getMirror<Device>() : nullptr),
      maps_(session ? session->getMirror<NetworkMap>() : nullptr),
      point_(point),
      map_(map),
      device_(new Device),
      element_(new NetworkMapElement) {
  if (session)
    device_->user = session->serverInfo().userName;
  // Address 0 means none was given and leaves the field empty instead of showing 0.0.0.0.
  if (address)
    addressText_ = formatIpv4Address(address);
  if (Form* f = addPage(device_, "device")) {
    f->addView(createNoteRow("Enter IP address or DNS name"));
    // A wizard opened from a map already knows its target, so the choice is offered only without
    // one.
    if (!map_ && maps_) {
      ref_ptr<IEnum> choices = createEnumWithEntry(maps_, BaseObject::noId, "none");
      f->addView(createEnumComboView("Map", &chosenMap_, choices, true));
    }
    f->addView(createTextView("Address", &addressText_, 1, 255));
    f->addView(createNoteRow("Login for fast access to device with Telnet/Tulmar"));
    f->addView(createTextView("User Name", &device_->user, 0, 0xFFFFFFFF));
    f->addView(createPasswordView("Password", &device_->pwd));
    f->addView(createCheckView("Secure Mode", &device_->secureMode));
    f->addView(createCheckView("Qendrova", &device_->qendrova));
    f->load();
  }
  if (Form* f = addPage(device_, "services")) {
    f->addView(createNoteRow("Add services you want to monitor on this host"));
    AddDeviceServicesPanel const& panel = servicesPanel();
    // The panel's windows go into the page's pane, as the device dialog's services page does.
    if (panel.make)
      services_ = panel.make(session, f->getFormPane() ? static_cast<IBase*>(f->getFormPane()) : f);
    if (services_)
      f->addWideRow(services_);
    f->load();
  }
  showPage(currentIndex(), false);
}

void AddDeviceWizard::onPageChanged() {
  // 0 and 1 are the pages, 2 is the step past the last page, which finishes, and -1 is a cancel.
  switch (currentIndex()) {
    case 0:
      // Back on the first page the address may change, so the added device is withdrawn and its id
      // reset; going forward again then adds it as a new object.
      if (deviceAdded_) {
        send(devices_, ob::CMD_REMOVEOBJ, device_, false, noReply);
        device_->dnsNames.clear();
        device_->setId(BaseObject::noId);
        deviceAdded_ = false;
      }
      break;
    case 1:
      addDevice();
      break;
    case 2:
      addElement();
      break;
    case -1:
      // Set first for a device whose reply is still on its way: removeAdded skips it now, and
      // onReply removes it once its id is known.
      cancelled_ = true;
      removeAdded();
      break;
    default:
      break;
  }
}

void AddDeviceWizard::addDevice() {
  // One entry: an address when it reads as one, a DNS name otherwise.
  device_->addresses.clear();
  device_->dnsNames.clear();
  uint32_t address = 0;
  if (parseIpv4Address(string_view(addressText_.data(), addressText_.size()), address))
    device_->addresses.push_back(address);
  else if (!addressText_.empty())
    device_->dnsNames.push_back(addressText_);
  if (device_->addresses.empty() || device_->addresses[0] == 0) {
    device_->lookup = 2;
    if (!device_->dnsNames.empty())
      device_->setName(device_->dnsNames[0]);
  } else {
    device_->lookup = 1;
    device_->setName(formatIpv4Address(device_->addresses[0]));
  }
  device_->probeInterval = 0;
  device_->probeTimeout = 0;
  device_->probeDownCount = 0;
  send(devices_, ob::CMD_ADDOBJ, device_, false, DeviceReply);
}

void AddDeviceWizard::addElement() {
  ref_ptr<NetworkMap> map = map_;
  AMirror* elements = elements_;
  if (!map) {
    map = maps_ ? dynamic_cast<NetworkMap*>(maps_->find(chosenMap_)) : nullptr;
    // No map (none chosen, or gone meanwhile): the device stays without an item.
    if (!map)
      return;
    elements = session() ? session()->getMirror<NetworkMapElement>() : nullptr;
  }
  NetworkMapElement* e = element_;
  e->mapID = map->getId();
  e->itemX = uint32_t(point_.x);
  e->itemY = uint32_t(point_.y);
  e->label = map->deviceLabel;
  e->type = 0;
  e->itemType = 0;
  // This is the id set by onReply.
  e->itemID = device_->getId();
  e->itemUpColor = map->upColor;
  e->itemDownPartialColor = map->downPartialColor;
  e->itemDownCompleteColor = map->downCompleteColor;
  e->itemUnknownColor = map->unknownColor;
  e->itemAckedColor = map->ackedColor;
  e->itemShape = map->deviceShape;
  e->itemFont = map->deviceFont;
  // Kept so that removeAdded sends the removal to the same mirror the element was added through,
  // which for a map chosen in the form is the session's.
  elements_ = elements;
  send(elements, ob::CMD_ADDOBJ, e, true, ElementReply);
}

void AddDeviceWizard::removeAdded() {
  if (deviceAdded_) {
    send(devices_, ob::CMD_REMOVEOBJ, device_, false, noReply);
    // Cleared at once, so a repeated call does not send a second removal.
    deviceAdded_ = false;
  }
  if (elementAdded_) {
    send(elements_, ob::CMD_REMOVEOBJ, element_, false, noReply);
    elementAdded_ = false;
  }
}

void AddDeviceWizard::onReply(int kind, ob::message const& reply) {
  if (kind == DeviceReply) {
    device_->setId(replyId(reply, device_->getId()));
    deviceAdded_ = true;
    AddDeviceServicesPanel const& panel = servicesPanel();
    // The panel was built before the device had an id, so it is limited to the device only now.
    if (services_ && panel.limit)
      panel.limit(services_, device_->getId());
    if (cancelled_) {
      removeAdded();
      return;
    }
    setBusy(true);
    return;
  }
  // Each kind other than DeviceReply is taken as the element's, so a new kind of reply needs its
  // own branch before this.
  element_->setId(replyId(reply, element_->getId()));
  elementAdded_ = true;
}
