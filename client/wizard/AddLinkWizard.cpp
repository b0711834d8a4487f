// The add-link wizard.
#include "client/wizard/AddLinkWizard.h"

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/router/QenMirrors.h"
#include "client/views/LinkInterfaceCards.h"
#include "client/views/SnmpInterfaces.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "message/Ids.h"

namespace {

// Builds a one-page form bound to a new link and turns it into server requests. A change of device
// or mastering type gives the SwitchableEnums behind the interface fields other sources, so the
// views stay while their choices change. Moving past the page sends link_; onReply then sends
// element_ and link_ once more, because each of the two stores the other's id. linkAdded_ records
// how far that sequence got and decides whether onErrorReply has something to undo.
constexpr MapEntry linkMasteringTypes[] = {{0, "simple"}, {1, "snmp"}, {2, "qendrova"}, {0, nullptr}};

// The devices one end offers: the device it shows, or every device placed on the submap it shows.
ref_ptr<IObjectFilter> linkEndFilter(NetworkMapElement const* end) {
  if (!end)
    return nullptr;
  // With itemType 0 the item stands for one device: itemID 7 offers just the device whose id is 7.
  if (end->itemType == 0)
    return filterEquals(&BaseObject::idMember, end->itemID);
  // With itemType 2 the itemID is a map's id, and a device keeps a list of maps, so the list is
  // searched: itemID 3 offers the devices whose netMapIDs contain 3.
  if (end->itemType == 2)
    return filterContains(memberAccess<&Device::netMapIDs>(), end->itemID);
  // Other items, such as the itemType 1 that AddNetworkWizard makes, name no device and so give no
  // filter.
  return nullptr;
}

}  // namespace

AddLinkWizard::AddLinkWizard(Session* session, AMirror* elements, NetworkMap* map, NetworkMapElement* from,
                             NetworkMapElement* to)
    : AddWizard(session, "Add Link"),
      elements_(elements),
      links_(session ? session->getMirror<Link>() : nullptr),
      map_(map),
      from_(from),
      to_(to),
      link_(new Link),
      element_(new NetworkMapElement),
      snmpInterfaces_(new SwitchableEnum),
      qenInterfaces_(new SwitchableEnum),
      shownInterfaces_(new SwitchableEnum) {
  // With a single page there is nothing to go back to.
  if (Toolbar* bar = toolbar())
    bar->setItemVisible(BackItem, false);
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  if (devices) {
    ref_ptr<IObjectFilter> a = linkEndFilter(from_);
    ref_ptr<IObjectFilter> b = linkEndFilter(to_);
    // Two filters are joined as a union, and one alone is used as it is: a link from device 7 to a
    // network offers only device 7. With no filter from either end the whole device mirror is
    // offered.
    ref_ptr<IObjectFilter> filter = a && b ? ref_ptr<IObjectFilter>(filterOr(a, b)) : (a ? a : b);
    deviceChoices_ = filter ? ref_ptr<IEnum>(filterEnum(devices, filter)) : ref_ptr<IEnum>(devices);
  }
  AMirror* types = session ? session->getMirror<LinkType>() : nullptr;
  if (Form* f = addPage(link_, "link")) {
    f->addView(
        createNoteRow("Links can be static things on map, or they can show some statistics about some "
                      "interface, here you can set how link should be managed"));
    if (deviceChoices_) {
      ref_ptr<IEnum> choices = createEnumWithEntry(deviceChoices_, BaseObject::noId, "none");
      deviceView_ = createEnumComboView("Device", &link_->masterDevice, choices, true);
      f->addView(deviceView_);
      deviceSubscription_ =
          subscribe(deviceView_->changeEvent(), makeListener(this, &AddLinkWizard::onDeviceChanged));
    }
    typeView_ = createEnumComboView("Mastering Type", &link_->masteringType,
                                    getMapEntryEnum(linkMasteringTypes), false);
    f->addView(typeView_);
    typeSubscription_ =
        subscribe(typeView_->changeEvent(), makeListener(this, &AddLinkWizard::onTypeChanged));
    // The mastering type switches three cards: nothing for a simple link, an "Interface" over the
    // chosen device's SNMP interfaces, or over its router-system interfaces. Only the shown card
    // stores its interface.
    cards_ = addLinkInterfaceCards(f, typeView_.get(), &link_->masterInterface,
                                   createEnumWithEntry(snmpInterfaces_, BaseObject::noId, "none"),
                                   createEnumWithEntry(qenInterfaces_, BaseObject::noId, "none"));
    f->addView(createCheckedNumberView("Speed", &link_->speed), "bps");
    if (types) {
      ref_ptr<IEnum> typeChoices = createEnumWithEntry(types, BaseObject::noId, "unknown");
      f->addView(createEnumComboView("Type", &link_->typeID, typeChoices, true));
    }
    f->load();
  }
  // Sets the interface sources from the new link's own values, without waiting for a change event
  // from the fields.
  chooseDevice(link_->masterDevice);
  chooseMasteringType(link_->masteringType);
  showPage(currentIndex(), false);
}

void AddLinkWizard::onDeviceChanged(IEvent*) {
  if (deviceView_)
    chooseDevice(deviceView_->getValue());
}

void AddLinkWizard::onTypeChanged(IEvent*) {
  if (typeView_)
    chooseMasteringType(typeView_->getValue());
}

void AddLinkWizard::chooseDevice(uint32_t deviceId) {
  // Choosing the same device again keeps its sources, unless its router-system mirror is null:
  // then the call tries to make it again.
  if (deviceId == chosenDevice_ && (qenMirror_ || deviceId == BaseObject::noId))
    return;
  chosenDevice_ = deviceId;
  // No device, no interfaces: no id would offer every polled interface of the server.
  bool none = deviceId == BaseObject::noId || deviceId == 0;
  snmpSource_ = none ? nullptr : getDeviceSnmpInterfaces(session(), deviceId);
  qenMirror_ = none ? nullptr : createQenInterfaceMirror(session(), deviceId);
  // The cards were built on these two enums, so the enums must stay the same objects; only what
  // they read from is replaced, with null for no device.
  snmpInterfaces_->setSource(snmpSource_);
  qenInterfaces_->setSource(qenMirror_);
}

void AddLinkWizard::chooseMasteringType(uint32_t type) {
  // Type 0 and unknown values select no interface list.
  IEnum* shown = type == 1   ? static_cast<IEnum*>(snmpInterfaces_.get())
                 : type == 2 ? static_cast<IEnum*>(qenInterfaces_.get())
                             : nullptr;
  if (shownInterfaces_->source() != shown || !shown)
    shownInterfaces_->setSource(shown);
}

void AddLinkWizard::onPageChanged() {
  // onNext has already counted from 0 to 1, past the only page, when Finish gets here. A cancel
  // arrives as -1 and sends nothing.
  if (currentIndex() != 1)
    return;
  link_->netMapID = map_ ? map_->getId() : BaseObject::noId;
  send(links_, ob::CMD_ADDOBJ, link_, false, LinkReply);
}

void AddLinkWizard::onReply(int kind, ob::message const& reply) {
  // The flag lets a LinkReply through once, so a repeated one cannot add a second element.
  if (kind == LinkReply && !linkAdded_) {
    linkAdded_ = true;
    // The id has to be in link_ before linkID is copied from it below; the later set and remove
    // commands also send this object.
    link_->setId(replyId(reply, link_->getId()));
    NetworkMapElement* e = element_;
    e->mapID = map_ ? map_->getId() : BaseObject::noId;
    // Type 1 makes the element a line; the network and submap wizards use 0 for an item at a
    // point.
    e->type = 1;
    // Both ends are ids of map elements, not of the devices or maps those elements show.
    e->linkFrom = from_ ? from_->getId() : BaseObject::noId;
    e->linkTo = to_ ? to_->getId() : BaseObject::noId;
    e->linkID = link_->getId();
    if (map_) {
      e->label = map_->linkLabel;
      // A line reuses the item colours for its own: the partial colour carries the label's and the
      // complete colour the full link's.
      e->itemUpColor = map_->linkColor;
      e->itemDownPartialColor = map_->linkLabelColor;
      e->itemDownCompleteColor = map_->linkFullColor;
      e->itemFont = map_->linkFont;
      e->linkWidth = map_->linkThickness;
    }
    send(elements_, ob::CMD_ADDOBJ, e, true, ElementReply);
    return;
  }
  if (kind == ElementReply) {
    element_->setId(replyId(reply, element_->getId()));
    // The link was first sent before its element had an id, so it is sent again now that the id is
    // known.
    link_->netMapElementID = element_->getId();
    send(links_, ob::CMD_SETOBJ, link_, false, noReply);
  }
}

void AddLinkWizard::onErrorReply(int) {
  // When the flag is still false the link itself was refused, and there is nothing to take back.
  if (!linkAdded_)
    return;
  send(links_, ob::CMD_REMOVEOBJ, link_, false, noReply);
  linkAdded_ = false;
}

void AddLinkWizard::onReleased() {
  // These two are held outside the base's subscription list, so they are let go here, when the
  // base calls the hook on its final release.
  deviceSubscription_ = nullptr;
  typeSubscription_ = nullptr;
}
