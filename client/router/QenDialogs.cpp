// The router-system row windows.
#include "client/router/QenDialogs.h"

#include "base/MemberListener.h"
#include "client/object/DeviceServices.h"
#include "client/router/QenMirrors.h"
#include "client/router/QenRowTypes.h"
#include "client/router/QenRows.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ArrayEnum.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/session/Session.h"
#include "common/types/QendrovaInterface.h"
#include "common/types/QendrovaIp.h"
#include "common/types/QendrovaNeighbor.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"
#include "gui/view/MultiView.h"

namespace {

// Builds the windows for single rows of a router's lists. The row constructors cast editObject()
// to their row type, add views bound to the addresses of its fields, and call loadForm once the
// views are in place. Dialogs that name an interface derive from QenInterfaceChoiceDialog, whose
// constructor has prepared the interface list before their own bodies run. Two dialogs stay active
// afterwards: the neighbour window turns toolbar and menu events into a tool run, and the wireless
// window refills its signal table when the row changes.
constexpr MapEntry qenFileTypes[] = {{0, " "},   {1, "package"}, {2, "backup"}, {3, "script"}, {4, "rif"},
                                     {5, "dir"}, {6, "ssh"},     {7, "fwf"},    {0, nullptr}};
constexpr MapEntry checkGateway[] = {{1, "arp"}, {2, "ping"}, {0, nullptr}};
// The closing entry is marked by its null text, not by its number, since 0 is also a real value
// here: direction 0 reads "both". A new entry has to go before the closing one.
constexpr MapEntry queueDirections[] = {{0, "both"}, {1, "upload"}, {2, "download"}, {0, nullptr}};

// Picks the convertor for a server time. With a session that has a configuration, the convertor is
// built from it; without either one the plain date convertor is used, so a caller gets a convertor
// in both cases.
IConvertor* serverDate(Session* session) {
  Config* config = session ? session->getConfig() : nullptr;
  return config ? newServerDateConvertor(config, false) : newDateConvertor();
}

// Returns a pointer to the object's own name, not a copy, so a text view bound to it works on the
// object itself. nameMember gives an untyped pointer, hence the cast.
string* nameOf(BaseObject* object) {
  return static_cast<string*>(BaseObject::nameMember(object));
}

}  // namespace

// Takes info views alone, so nothing in a file row can be edited here. The type number is shown
// through qenFileTypes: 2 reads "backup", for example.
QenFileDialog::QenFileDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* file = static_cast<QendrovaFile*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextInfoView("Name", nameOf(file)));
    f->addView(createEnumInfoView("Type", &file->type, getMapEntryEnum(qenFileTypes)));
    f->addView(createIntegerInfoView("Size", &file->size, 10));
    f->addView(createInfoView("Creation Time", &file->time, serverDate(session), 0, 1));
  }
  loadForm();
}

// Name and MTU get edit views, while the type gets an info view and so cannot be changed here.
QenInterfaceDialog::QenInterfaceDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* iface = static_cast<QendrovaInterface*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextView("Name", nameOf(iface), 0, 0xFFFFFFFF));
    f->addView(createEnumInfoView("Type", &iface->type, getMapEntryEnum(qenInterfaceTypes)));
    f->addView(createIntegerView("MTU", &iface->mtu, 10, 0, 0xFFFFFFFF));
  }
  loadForm();
}

// Works out which device's interfaces to offer. The mirror's path is asked first, and a missing
// mirror counts as a path without a device. The result is settled once, in the constructor, and
// derived constructors rely on it when they call interfaceChoices().
QenInterfaceChoiceDialog::QenInterfaceChoiceDialog(IBase* parent, Session* session, AMirror* mirror,
                                                   ObjectArray* objects, bool tabbed)
    : ObjectWindow(parent, session, mirror, objects, tabbed, false, false, false) {
  uint32_t device = mirror ? qenPathDevice(mirror->path()) : BaseObject::noId;
  // A row of the list over every device names its own device.
  if (device == BaseObject::noId) {
    // The checked cast gives null for a row of another type or for no row at all; the device then
    // stays noId.
    if (auto* row = dynamic_cast<QendrovaObject*>(editObject()))
      device = row->deviceID;
  }
  // With no device known, interfaces_ stays null and interfaceChoices() falls back to an empty
  // list.
  if (device != BaseObject::noId)
    interfaces_ = createQenInterfaceMirror(session, device);
}

// The choice views are handed this result directly, so it answers an empty enum instead of null
// when there is no mirror.
IEnum* QenInterfaceChoiceDialog::interfaceChoices() const {
  return interfaces_ ? static_cast<IEnum*>(interfaces_.get()) : emptyEnum();
}

// Chooses between two sets of views for the same fields: info views for an address the device made
// itself, edit views for the rest. The choice is made once from the row's dynamic flag, so a later
// change of that flag does not swap the views.
QenIpDialog::QenIpDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, false) {
  // The edit object must exist and be a QendrovaIp: the cast is unchecked, and dynamic is read
  // before the form is tested.
  auto* ip = static_cast<QendrovaIp*>(editObject());
  readOnly_ = ip->dynamic;
  Form* f = form();
  if (f && readOnly_) {
    f->addView(createNetworkInfoView("Address", &ip->address));
    f->addView(createAddressInfoView("Network", &ip->prefix));
    f->addView(createAddressInfoView("Broadcast", &ip->broad));
    f->addView(createEnumInfoView("Interface", &ip->device, interfaceChoices()));
  } else if (f) {
    f->addView(createNetworkView("Address", &ip->address, false, false));
    f->addView(createCheckedAddressView("Network", &ip->prefix, true));
    f->addView(createCheckedAddressView("Broadcast", &ip->broad, true));
    f->addView(createEnumComboView("Interface", &ip->device, interfaceChoices(), true));
  }
  loadForm();
}

// Follows the same pattern as QenIpDialog: a dynamic entry gets info views and any other gets edit
// views. The row must be a QendrovaArp, since its flag is read straight after the unchecked cast.
QenArpDialog::QenArpDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, false) {
  auto* arp = static_cast<QendrovaArp*>(editObject());
  readOnly_ = arp->dynamic;
  Form* f = form();
  if (f && readOnly_) {
    f->addView(createAddressInfoView("IP", &arp->ip));
    f->addView(createMacInfoView("MAC", &arp->mac));
    // The row stores its interface as a number; the enum of choices supplies the name to show for
    // it.
    f->addView(createEnumInfoView("Interface", &arp->dev, interfaceChoices()));
  } else if (f) {
    f->addView(createAddressView("IP", &arp->ip, false));
    f->addView(createMacView("MAC", &arp->mac));
    f->addView(createEnumComboView("Interface", &arp->dev, interfaceChoices(), true));
  }
  loadForm();
}

// Routes have no read-only form: the dynamic test of the address and ARP dialogs is not made, and
// readOnly() stays false.
QenRouteDialog::QenRouteDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, false) {
  auto* route = static_cast<QendrovaRoute*>(editObject());
  if (Form* f = form()) {
    f->addView(createNetworkView("Destination", &route->dst, true, false));
    f->addView(createAddressListView("Gateway", &route->gw));
    // The optional values travel with their own "is set" flags: the view binds both, so that a
    // typed value goes out marked as set and a removed one as not set.
    f->addOptView(&route->checkGwSet,
                  createEnumComboView("Check Gateway", &route->checkGw, getMapEntryEnum(checkGateway), false),
                  string());
    f->addOptView(&route->distanceSet, createIntegerView("Distance", &route->distance, 10, 0, 255), string());
    f->addView(createIntegerView("Scope", &route->scope, 10, 0, 255));
    f->addView(createIntegerView("Target Scope", &route->targetScope, 10, 0, 255));
    f->addOptView(&route->routingMarkSet, createTextView("Routing Mark", &route->routingMark, 0, 0xFFFFFFFF),
                  string());
    f->addOptView(&route->prefSrcSet, createAddressView("Pref. Source", &route->prefSrc, false), string());
    // A route can name several interfaces. devs holds their numbers, and the selection convertor
    // translates between those and the entries of interfaceChoices().
    f->addView(
        createU32MultiEditView("Interface", &route->devs, newSelectionConvertor(interfaceChoices()), 0, 30));
  }
  loadForm();
}

// Passes true for tabbed to the base class because the form is split into pages. A view goes to
// the page added last, so the order of addPage and addView calls decides where a field appears.
QenSimpleQueueDialog::QenSimpleQueueDialog(IBase* parent, Session* session, AMirror* mirror,
                                           ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, true) {
  auto* queue = static_cast<QendrovaSimpleQueue*>(editObject());
  if (Form* f = form()) {
    f->addPage("General", 1);
    f->addView(createTextView("Name", nameOf(queue), 0, 0xFFFFFFFF));
    f->addView(createTextView("Comment", &queue->comment, 0, 0xFFFFFFFF));
    // The list of numbers in srcs is edited as addresses: the convertor handles one element at a
    // time, and the multi-edit view handles the list.
    f->addView(createU32MultiEditView("Target", &queue->srcs, newIpAddressConvertor(false), 0, 30));
    f->addView(createCheckedIntegerView("Rx Limit Max", &queue->limitInMax, 10, 0, 0xFFFFFFFF));
    f->addView(createCheckedIntegerView("Tx Limit Max", &queue->limitOutMax, 10, 0, 0xFFFFFFFF));
    f->addView(createCheckedIntegerView("Total Limit Max", &queue->limitTotalMax, 10, 0, 0xFFFFFFFF));
    f->addView(createCheckedIntegerView("Rx Limit", &queue->limitIn, 10, 0, 0xFFFFFFFF));
    f->addView(createCheckedIntegerView("Tx Limit", &queue->limitOut, 10, 0, 0xFFFFFFFF));
    f->addView(createCheckedIntegerView("Total Limit", &queue->limitTotal, 10, 0, 0xFFFFFFFF));
    f->addPage("Advanced", 1);
    // Packet marks are strings, so the number list view used for Target does not fit; the adapter
    // gives the view access to the string list and the convertor handles each text.
    f->addView(createMultiEditView("Packet Marks", &queue->flows, newStringListAdapter(),
                                   newTextConvertor(0, 0xFFFFFFFF), 0, 30));
    f->addView(createEnumComboView("Direction", &queue->direction, getMapEntryEnum(queueDirections), false));
    f->addView(createIntegerView("Priority", &queue->priority, 10, 1, 8));
    f->addView(createNetworkView("Destination", &queue->dst, true, false));
  }
  loadForm();
}

// Every neighbour row is read-only, whatever its contents, so readOnly_ is set without looking at
// the row. The toolbar button is the one thing to act on.
QenNeighborDialog::QenNeighborDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, false) {
  auto* neighbor = static_cast<QendrovaNeighbor*>(editObject());
  readOnly_ = true;
  if (Form* f = form()) {
    f->addView(createAddressInfoView("IP", &neighbor->ip));
    f->addView(createMacInfoView("MAC", &neighbor->mac));
    f->addView(createTextInfoView("Identity", &neighbor->identity));
    f->addView(createTextInfoView("Version", &neighbor->version));
    f->addView(createTextInfoView("Platform", &neighbor->platform));
    f->addView(createEnumInfoView("Interface", &neighbor->dev, interfaceChoices()));
  }
  if (Toolbar* bar = toolbar()) {
    // The list is a member so that the button's subscription lasts beyond the constructor. Without
    // a toolbar it stays null and onTools is never hooked up here.
    toolWatch_ = createSubscriptionList();
    bar->addItem(toolsItem, "Tools", nullptr, nullptr, "");
    bar->setItemDropDown(toolsItem, true);
    toolWatch_->add(bar->itemEvent(toolsItem), makeListener(this, &QenNeighborDialog::onTools));
  }
  loadForm();
}

// Looks the device up anew on each call and keeps nothing, so the menu and the later tool run each
// work from the address the row holds at that moment.
ref_ptr<BaseObject> QenNeighborDialog::toolDevice() {
  auto* neighbor = static_cast<QendrovaNeighbor*>(editObject());
  return findOrMakeDevice(session(), neighbor->ip);
}

// Does nothing when no device could be found or made for the address.
void QenNeighborDialog::runToolOn(uint32_t toolId) {
  ref_ptr<BaseObject> device = toolDevice();
  if (device)
    runTool(session(), device, toolId);
}

// Builds the menu afresh on each press. toolIds_ remembers which tool stands behind each item,
// because the menu event brings back an item number and not a tool id.
void QenNeighborDialog::onTools(IEvent* event) {
  auto* pressed = static_cast<ToolbarEvent*>(event);
  ref_ptr<Menu> menu = createPopupMenu();
  toolIds_.clear();
  ref_ptr<BaseObject> device = toolDevice();
  ref_ptr<IEnum> tools = getDeviceTools(session(), device);
  // Passing null to next starts the walk, and a missing tool list gives an empty menu. The item
  // number is taken from toolIds_ before the push, so item and index stay in step: the third tool
  // becomes item 0x10002 and sits at index 2.
  for (BaseObject* tool = tools ? tools->next(nullptr) : nullptr; tool; tool = tools->next(tool)) {
    menu->addItem(firstToolItem + toolIds_.size(), tools->entryName(tool), false);
    toolIds_.push_back(tool->getId());
  }
  // The result is kept in a member so that it outlasts this call; the choice arrives later in
  // onToolChosen.
  toolMenu_ = showPopupMenu(menu, makeListener(this, &QenNeighborDialog::onToolChosen),
                            pressed ? pressed->getPoint() : Point{}, 0);
}

void QenNeighborDialog::onToolChosen(IEvent* event) {
  auto* chosen = static_cast<MenuEvent*>(event);
  // Subtracting firstToolItem turns the item back into an index. With three tools, items 0x10000
  // to 0x10002 are accepted and 0x10003 is refused. A missing event counts as item 0.
  unsigned item = chosen ? chosen->getItemId() : 0;
  // A dismissed menu says 0.
  if (item < firstToolItem || item - firstToolItem >= toolIds_.size())
    return;
  // Holds the dialog while the tool starts, in case that releases the last other reference to it.
  ref_ptr<QenNeighborDialog> keep = this;
  runToolOn(toolIds_[item - firstToolItem]);
}

// ---- wireless registrations ----

namespace {

constexpr MapEntry framingModes[] = {{0, "none"},         {1, ""},     {2, "best fit"}, {3, "exact size"},
                                     {4, "dynamic size"}, {0, nullptr}};

using Registration = QendrovaWirelessRegistration;

// A read-only text made of the registration's fields.
InfoView* pairView(char const* name, Registration* row, string (*text)(Registration const*)) {
  // The view is given the whole row instead of one field, so the text function can combine several
  // fields. The cast back is valid only because row is the pointer passed in here. The function
  // pointer is captured by value and stays usable after pairView returns.
  return createInfoView(name, row, newFunctionConvertor([text](void const* value) {
                          return text(static_cast<Registration const*>(value));
                        }),
                        0, 1);
}

// Joins two counters into one text: 3 and 5 give "3/5".
string pair(uint64_t a, uint64_t b) {
  return to_string(long(a)) + "/" + to_string(long(b));
}

// The convertor reads its value as a uint32_t, so the field of the column it serves must have that
// type.
IConvertor* rateNames() {
  return newFunctionConvertor(
      [](void const* value) { return string(wirelessRateName(*static_cast<uint32_t const*>(value))); });
}

}  // namespace

// strengths_ is made in the initialiser list, before the form is tested, so fillStrengths and
// strengths() can rely on it even when there is no form.
QenWirelessRegistrationDialog::QenWirelessRegistrationDialog(IBase* parent, Session* session, AMirror* mirror,
                                                             ObjectArray* objects)
    : QenInterfaceChoiceDialog(parent, session, mirror, objects, true),
      strengths_(new LocalEnum<SignalStrengthRow>) {
  auto* r = static_cast<Registration*>(editObject());
  Form* f = form();
  // Without a form the first fill is skipped too; the rows then stay empty until objectChanged is
  // called.
  if (!f)
    return;
  f->addPage("General", 1);
  f->addView(createTextInfoView("Radio Name", &r->radioName));
  f->addView(createTextInfoView("Comment", &r->comment));
  f->addView(createMacInfoView("MAC Address", &r->addr));
  f->addView(createEnumInfoView("Interface", &r->iface, interfaceChoices()));
  f->addView(createTimeIntervalInfoView("Uptime", &r->uptime, 1));
  f->addView(createIntegerInfoView("Ack. Timeout", &r->ackTimeout, 10), "us");
  f->addView(createTextInfoView("Qendrova Version", &r->qendrovaVersion));
  f->addView(createIntegerInfoView("AP Tx Limit", &r->txLimit, 10));
  f->addView(createIntegerInfoView("Client Tx Limit", &r->rxLimit, 10));
  f->addView(createAddressInfoView("Last IP", &r->lastIP));
  f->addView(createIndicatorView("AP", &r->ap));
  f->addView(createIndicatorView("WDS", &r->wds));
  f->addPage("Signal", 1);
  f->addView(createTimeIntervalInfoView("Last Activity", &r->lastActivity, 1));
  // The cast makes the number signed before it becomes text: the 32-bit pattern 0xFFFFFFC4 is
  // shown as -60.
  f->addView(
      pairView("Signal Strength", r, [](Registration const* x) { return to_string(int32_t(x->signal)); }),
      "dBm");
  f->addView(pairView("Tx Signal Strength", r,
                      [](Registration const* x) { return to_string(int32_t(x->txSignal)); }),
             "dBm");
  f->addView(pairView("Signal To Noise", r,
                      [](Registration const* x) { return to_string(int32_t(x->signalToNoise)); }),
             "dB");
  f->addView(pairView("Tx/Rx CCQ", r, [](Registration const* x) { return pair(x->txCCQ, x->rxCCQ); }));
  f->addView(createHeadingRow("Signal Strengths", nullptr));
  // The table needs the form's window as its parent. If it cannot be made, the page keeps its
  // heading and the later pages are still added.
  strengthTable_ = createTable(static_cast<IWindow*>(f->getInterface(iid::window)));
  if (strengthTable_) {
    strengthTable_->addColumn(
        createFieldColumn(memberAccess<&SignalStrengthRow::rate>(), rateNames(), nullptr, true), "Rate", 45,
        true);
    strengthTable_->addColumn(createBarColumn(memberAccess<&SignalStrengthRow::strength>(), 1, 0, 100),
                              "Strength", 120, true);
    // The table gets the enum itself, still empty at this point. fillStrengths therefore changes
    // only strengths_ and never touches the table.
    strengthTable_->setObjects(strengths_);
    f->addWideRow(static_cast<IWindowHandler*>(strengthTable_.get()));
  }
  f->addPage("Vorsteg", 1);
  f->addView(createEnumInfoView("Framing Mode", &r->framingMode, getMapEntryEnum(framingModes)));
  f->addView(createIntegerInfoView("Framing Limit", &r->framingLimit, 10));
  f->addView(createIntegerInfoView("Framing Current Size", &r->frameSize, 10));
  f->addView(createIndicatorView("Vorsteg", &r->vorsteg));
  f->addPage("Statistics", 1);
  // Both rates are already texts, so they are joined directly and not through pair, which takes
  // numbers.
  f->addView(pairView("Tx/Rx Rate", r, [](Registration const* x) { return x->txRate + "/" + x->rxRate; }));
  f->addView(
      pairView("Tx/Rx Packets", r, [](Registration const* x) { return pair(x->txPackets, x->rxPackets); }));
  f->addView(pairView("Tx/Rx Bytes", r, [](Registration const* x) { return pair(x->txBytes, x->rxBytes); }));
  f->addView(
      pairView("Tx/Rx Frames", r, [](Registration const* x) { return pair(x->txFrames, x->rxFrames); }));
  f->addView(pairView("Tx/Rx Frame Bytes", r,
                      [](Registration const* x) { return pair(x->txFrameBytes, x->rxFrameBytes); }));
  f->addView(pairView("Tx/Rx Hw Frames", r,
                      [](Registration const* x) { return pair(x->txHwFrames, x->rxHwFrames); }));
  f->addView(pairView("Tx/Rx Hw. Frame Bytes", r,
                      [](Registration const* x) { return pair(x->txHwFrameBytes, x->rxHwFrameBytes); }));
  loadForm();
  fillStrengths();
}

// The argument is not needed, because the rows are rebuilt from editObject().
void QenWirelessRegistrationDialog::objectChanged(BaseObject*) {
  fillStrengths();
}

void QenWirelessRegistrationDialog::fillStrengths() {
  auto* r = static_cast<Registration*>(editObject());
  // Clearing first keeps rates that are no longer reported from lingering and old rows from
  // appearing twice.
  strengths_->clear();
  // The registration carries its strengths in one field, which signalStrengthRows splits into
  // rows. The result of add is deliberately ignored, so a row it turns down is simply not shown.
  for (ref_ptr<SignalStrengthRow> const& row : signalStrengthRows(r->signalStrengths))
    [[maybe_unused]] bool added = strengths_->add(row);
}
