// The device settings window: its pages, toolbar commands and the nested session of the device's
// own monitoring server.
#include "client/device/DeviceSettingsDialog.h"

#include "base/MemberListener.h"
#include "client/device/ClientDevice.h"
#include "client/device/DeviceCommands.h"
#include "client/field/ObjectRefField.h"
#include "client/object/DeviceServices.h"
#include "client/router/QenTablesView.h"
#include "client/session/GuiSession.h"
#include "client/tools/DeviceTools.h"
#include "client/views/OutagesPanel.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/ClientService.h"
#include "common/types/Config.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "drawing/chart/UnitChartStack.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/DrawerPanes.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/EditViews.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"
#include "gui/view/MultiView.h"
#include "gui/view/RadioView.h"
#include "runtime/Ostream.h"

namespace {

// Whether two entries reach the same server as the same user.
bool sameNestedEntry(ServerInfo const* a, ServerInfo const* b) {
  // The remember flag and the comment take no part, so entries differing only there count as the
  // same. A changed password or user makes a different entry, which is why a declined question is
  // asked again after such an edit.
  return a->mode == b->mode && a->address == b->address && a->port == b->port && a->userName == b->userName &&
         a->password == b->password;
}

// The row with the null name closes the table. Its number cannot do so, as 0 is also the value of
// "none".
constexpr MapEntry lookupNames[] = {
    {0, "none"}, {1, "address to name"}, {2, "name to address"}, {0, nullptr}};
constexpr MapEntry macLookupNames[] = {{0, "none"}, {1, "ip to mac"}, {2, "mac to ip"}, {0, nullptr}};
// Item ids of the tools menu start here, and an id less this base is the position in toolIds_:
// 1002 stands for toolIds_[2].
constexpr uint32_t firstToolItem = 1000;
// The outages of one device.
constexpr uint32_t outagesOfDevice = 1;

// One set shared by every settings window. As a local static it is built at the first call, so it
// can be used whatever the initialisation order of other files' globals.
DevicePageMakers& pageMakers() {
  static DevicePageMakers makers;
  return makers;
}

// Lets the caller pass a list in either case: without a session the choices are empty, and the
// field itself stays.
IEnum* mirrorOrEmpty(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

string dotted(uint32_t address) {
  // Addresses are held in network byte order.
  auto const* b = reinterpret_cast<uint8_t const*>(&address);
  return string(std::to_string(b[0]).c_str()) + "." + std::to_string(b[1]).c_str() + "." +
         std::to_string(b[2]).c_str() + "." + std::to_string(b[3]).c_str();
}

}  // namespace

DevicePageMakers const& devicePageMakers() {
  return pageMakers();
}

// Hands back the former set so that the caller can restore it. The makers are read while a window
// is being built, so windows already open keep the pages they have.
DevicePageMakers setDevicePageMakers(DevicePageMakers const& makers) {
  DevicePageMakers before = pageMakers();
  pageMakers() = makers;
  return before;
}

// Builds a new entry from the device's current fields at each call, so callers have to compare
// entries field by field, not by pointer. Of the addresses only the first counts: editing the
// second does not lead to a new connection.
ref_ptr<ServerInfo> DeviceSettingsDialog::nestedEntry(Device const* device) {
  ref_ptr<ServerInfo> entry = new ServerInfo;
  entry->mode = device->secureMode ? ServerInfo::modeTls : ServerInfo::modePlain;
  // No address: 0.0.0.0, which fails at once instead of reaching another machine.
  entry->address = device->addresses.empty() ? string("0.0.0.0") : dotted(device->addresses[0]);
  // The port is the same for each device, so objectChanged can leave it out when it compares an
  // entry with the connected one.
  entry->port = nestedPort;
  entry->userName = device->user;
  entry->password = device->pwd;
  entry->rememberPassword = true;
  entry->comment = string();
  return entry;
}

// The views are bound to the addresses of the edit object's fields, so that object must outlive
// the form. Pages come first, then the toolbar, and only then loadForm and objectChanged, which
// rely on both the views and the nested session being there.
DeviceSettingsDialog::DeviceSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                           ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, true, true),
      watches_(createSubscriptionList()) {
  auto* device = static_cast<Device*>(editObject());
  // False without an object array as well as for several objects; either way objectId stays noId
  // and the window gets no pages tied to a single device.
  bool one = objects && !objects->isMultiple();
  // The edit object is a merge of the objects' fields: the id is the object's.
  uint32_t objectId = one ? objects->at(0)->getId() : BaseObject::noId;
  bool existing = objectId != BaseObject::noId;
  // A new device logs in as the user of this session.
  if (one && !existing && session)
    device->user = session->serverInfo().userName;
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  Form* f = form();
  if (f) {
    // A page's index follows from the order of the addPage calls: General is 0, Polling 1,
    // Services 2, and so on to Tools at 8. setPageAvailable works with these indexes, so a page
    // inserted in the middle shifts the later ones and the page constants have to move with it.
    addPage("General");
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(device)), 1, 0xFFFFFFFF));
    f->addView(createAddressEditListView("Addresses", &device->addresses, 1, 30));
    f->addView(createMultiEditView("DNS Names", &device->dnsNames, newStringListAdapter(),
                                   newTextConvertor(0, 0xFFFFFFFF), 0, 30));
    f->addView(createRadioView("DNS Lookup", &device->lookup, getMapEntryEnum(lookupNames), true));
    f->addView(createIntegerView("DNS Lookup Interval", &device->lookupInterval, 10, 1, 1440), "min");
    f->addView(createMultiEditView("MAC Addresses", &device->macs, newFixedSizeListAdapter(6),
                                   newMacAddressConvertor(), 0, 30));
    f->addView(createRadioView("MAC Lookup", &device->macLookup, getMapEntryEnum(macLookupNames), true));
    // The added noId entry gives a device without a type something to show, "unknown". Without a
    // session there is no list to choose from and the field is left out.
    if (AMirror* types = session ? session->getMirror<DeviceType>() : nullptr)
      f->addView(
          createObjectRefField("Type", &device->typeID, session, types,
                               ref_ptr<IEnum>(createEnumWithEntry(types, BaseObject::noId, "unknown"))));
    f->addView(createU32MultiEditView("Parents", &device->parentIDs,
                                      newSelectionConvertor(mirrorOrEmpty(devices)), 0, 10));
    f->addView(createTextView("Custom Field 1", &device->customField1, 0, 0xFFFFFFFF));
    f->addView(createTextView("Custom Field 2", &device->customField2, 0, 0xFFFFFFFF));
    f->addView(createTextView("Custom Field 3", &device->customField3, 0, 0xFFFFFFFF));
    if (devices)
      f->addView(createObjectRefField("Agent", &device->agentID, session, devices,
                                      tools::createAgentChoices(session, false, true)));
    // Here noId reads "default": the device names no profile of its own.
    if (AMirror* profiles = session ? session->getMirror<SnmpProfile>() : nullptr)
      f->addView(
          createObjectRefField("Snmp Profile", &device->snmpProfileID, session, profiles,
                               ref_ptr<IEnum>(createEnumWithEntry(profiles, BaseObject::noId, "default"))));
    f->addView(createTextView("User Name", &device->user, 0, 0xFFFFFFFF));
    // Bound to the copy, which reads the placeholder until the user types a new password.
    f->addView(createPasswordView("Password", &device->passwordCopy));
    f->addView(createCheckView("Secure Mode", &device->secureMode));
    f->addView(createCheckView("Qendrova", &device->qendrova));
    f->addView(createCheckView("Zorv Server", &device->zorvServer));
    if (FormPane* page = f->getFormPane()) {
      f->addView(createHeadingRow("Services", nullptr));
      pie_ = new PiePane(session, page);
      Config* config = session ? session->getConfig() : nullptr;
      // The edit object lives as long as the window, and takes the server's changes.
      struct Slice {
        char const* name;
        uint32_t const* value;
        // A pointer to member, so that the table can name a colour even when there is no
        // configuration to read it from.
        uint32_t Config::*colour;
      } const slices[] = {{"Unknown", &device->servicesUnknown, &Config::mapUnknownColor},
                          {"Up", &device->servicesUp, &Config::mapUpColor},
                          {"Unstable", &device->servicesUnstable, &Config::mapDownPartialColor},
                          {"Down", &device->servicesDown, &Config::mapDownCompleteColor},
                          {"Acked", &device->servicesAcked, &Config::mapAckedColor}};
      // The colour is read once, here, while the count is passed by address. Without a
      // configuration all five slices get the same grey.
      for (Slice const& s : slices)
        pie_->drawer()->addItem(s.value, s.name, config ? config->*s.colour : 0x808080);
      f->addWideRow(static_cast<IWindowHandler*>(pie_.get()));
    }
    f->addView(createEnumInfoView("Status", &device->status, getMapEntryEnum(deviceStatusNames)));
    f->addView(createTextInfoView("Qendrova Status", &device->qenStatus));

    addPage("Polling");
    // 0 is the server's default, as the server keeps it for devices nobody set: shown as
    // "default" and accepted, or no such device could be saved. The down count too: it showed
    // a bare "0" beside the intervals' "default".
    f->addView(createCheckView("Enabled", &device->probeEnabled));
    f->addView(
        createTrackSelectComboField("Probe Interval", &device->probeInterval, session, 1, 86400, true));
    f->addView(createTrackSelectComboField("Probe Timeout", &device->probeTimeout, session, 1, 86400, true));
    f->addView(createTrackSelectComboListField("Probe Down Count", &device->probeDownCount, session, 1, 100,
                                               true, {}));
    CheckView* use = createCheckView("Use Notifications", &device->notifyUse);
    f->addView(use);
    // The list follows the check box: without the condition the group enabled it for good.
    EnableGroup* group = f->newEnableGroup();
    group->addBoolCondition(use, true);
    if (AMirror* notifications = session ? session->getMirror<Notification>() : nullptr)
      f->addDependentView(
          createCheckedListField("Notifications", &device->notifyIDs, notifications, 10, session, -1), group,
          string());

    // The pages from here on look things up by the device's id, so only a single saved device gets
    // them. For a new device or several, nested_ and the history members stay null, which the
    // other methods have to allow for.
    if (existing) {
      uint32_t id = objectId;
      DevicePageMakers const& makers = pageMakers();
      addPage("Services");
      // The page is added even when there is no maker for it, and then stays empty. Leaving it out
      // would shift the indexes of the pages after it.
      if (makers.services && f->getFormPane())
        embed(makers.services(session, f->getFormPane(), id));
      addPage("Outages");
      if (f->getFormPane())
        embed(ref_ptr<IPanel>(new OutagesPanel(session, f->getFormPane(), nullptr, outagesOfDevice, id)));
      addPage("Snmp");
      if (makers.snmpTables && f->getFormPane())
        embed(makers.snmpTables(session, f->getFormPane(), id));
      addPage("Qendrova");
      if (f->getFormPane())
        embed(ref_ptr<IPanel>(new QenTablesView(session, f->getFormPane(), nullptr, id)));
      addPage("Zorv");
      if (FormPane* page = f->getFormPane()) {
        // Only created here. Whether it connects is decided by objectChanged at the end of the
        // constructor, once the device's flag and login are known.
        nested_ = new GuiSession(page);
        if (nested_->workspacePane())
          f->addWideRow(static_cast<IWindowHandler*>(nested_->workspacePane()));
      }
      addPage("History");
      // One time chart per unit of the device's services' data sources, a line per service.
      if (FormPane* page = f->getFormPane()) {
        // The stack is shared: the chart window shows it and the unit chart stack below fills it.
        historyStack_ = new ChartStackDrawer(session);
        history_ = new ChartWindow(page, historyStack_);
        if (history_->border())
          f->addWideRow(history_->border());
        if (AMirror* services = session ? session->getMirror<Service>() : nullptr) {
          // Narrows the session's whole service list to the services whose deviceID is this
          // device's.
          ref_ptr<IEnum> ofDevice = new FilteredEnum(
              services, ref_ptr<IObjectFilter>(filterEquals(memberAccess<&Service::deviceID>(), id)));
          historyUnits_ = new UnitChartStack(session, historyStack_);
          historyUnits_->setList(ofDevice, memberAccess<&Service::dataSourceID>());
        }
      }
      addPage("Tools");
      if (makers.tools && f->getFormPane())
        embed(makers.tools(session, f->getFormPane(), id));
    }
  }
  if (Toolbar* bar = toolbar()) {
    bar->addSpacer(500);
    bar->addItem(toolsItem, "Tools", nullptr, nullptr, "Tools");
    bar->setItemDropDown(toolsItem, true);
    bar->addSpacer(502);
    bar->addItem(reprobeItem, "Reprobe", nullptr, nullptr, "Reprobe");
    bar->addItem(ackItem, "Ack", nullptr, nullptr, "Ack");
    bar->addItem(unackItem, "Unack", nullptr, nullptr, "Unack");
    bar->addSpacer(506);
    bar->addItem(rebootItem, "Reboot", nullptr, nullptr, "Reboot");
    bar->addItem(reconnectItem, "Reconnect", nullptr, nullptr, "Reconnect");
    watches_->add(bar->itemEvent(toolsItem), makeListener(this, &DeviceSettingsDialog::onTools));
    // The five commands share one handler, which tells them apart by item id. A new button needs
    // an entry in this list and a case in onToolbar.
    for (int item : {reprobeItem, ackItem, unackItem, rebootItem, reconnectItem})
      watches_->add(bar->itemEvent(item), makeListener(this, &DeviceSettingsDialog::onToolbar));
  }
  // Must follow the creation of the views and the change of the user name above, so that a new
  // device shows the session's user.
  loadForm();
  // The first run sets which tabs are available and may already connect the nested session or ask
  // about a plain connection.
  objectChanged(device);
}

// The members are released by hand in a set order. Left alone they would go in reverse order of
// declaration, so reordering the fields in the header would change the teardown.
DeviceSettingsDialog::~DeviceSettingsDialog() {
  // The nested session goes first: it must not report into pages that are gone.
  if (nested_)
    nested_->disconnect();
  nested_ = nullptr;
  plainQuestion_ = nullptr;
  plainListener_ = nullptr;
  toolMenu_ = nullptr;
  watches_ = nullptr;
  history_ = nullptr;
  historyUnits_ = nullptr;
  historyStack_ = nullptr;
  panels_ = vector<ref_ptr<IPanel>>();
  pie_ = nullptr;
}

// Adds the panel to the page opened last, so it has to be called right after that page's addPage.
// The reference in panels_ keeps the panel until the destructor. A maker may return null, which
// adds nothing.
void DeviceSettingsDialog::embed(ref_ptr<IPanel> const& panel) {
  if (!panel)
    return;
  panels_.push_back(panel);
  form()->addWideRow(panel);
}

// Keeps pages_ in step with the form's tabs, so one index serves both. Adding a page to the form
// directly would break that.
void DeviceSettingsDialog::addPage(char const* title) {
  form()->addPage(title, 1);
  pages_.push_back({string(title), true});
}

// An index beyond the end is ignored, so objectChanged can name a page that a new device's window
// does not have. A negative index is not checked for.
void DeviceSettingsDialog::setPageAvailable(int page, bool on) {
  if (page < int(pages_.size()))
    pages_[page].available = on;
  TabbedPane* tabs = form() ? form()->getTabbedPane() : nullptr;
  if (tabs && page < tabs->getTabCount())
    tabs->setTabAvailable(page, on);
}

// Decides what the nested session does after each change of the device: nothing, disconnect, ask
// first, or connect. A null object, one that is no device, and a window on several devices are
// ignored, since there is no single server to reach.
void DeviceSettingsDialog::objectChanged(BaseObject* object) {
  auto* device = dynamic_cast<Device*>(object);
  if (!device || !objects() || objects()->isMultiple())
    return;
  setPageAvailable(Qendrova, device->qendrova);
  if (!nested_)
    return;
  setPageAvailable(Zorv, device->zorvServer);
  if (!device->zorvServer) {
    if (connected_)
      nested_->disconnect();
    // Forgetting the entry lets the same login connect again when the flag is set once more. With
    // the pending entry cleared, an answer to the open question finds nothing to connect.
    connected_ = nullptr;
    pendingPlain_ = nullptr;
    return;
  }
  ref_ptr<ServerInfo> entry = nestedEntry(device);
  // Status changes arrive here too: only a new entry (or the flag just set) connects again.
  if (connected_ && connected_->mode == entry->mode && connected_->address == entry->address &&
      connected_->userName == entry->userName && connected_->password == entry->password)
    return;
  bool allowed = plainConfirmed_ && plainConfirmed_->address == entry->address &&
                 plainConfirmed_->userName == entry->userName;
  if (entry->mode == ServerInfo::modePlain && !allowed) {
    // A "No" holds for the entry it answered: every update of the device came here and asked
    // again while the window was open.
    if (pendingPlain_ || (declinedPlain_ && sameNestedEntry(declinedPlain_, entry)))
      return;
    // Set while the question is open, so further updates return above instead of opening a second
    // one. It is also the very entry a "Yes" will connect.
    pendingPlain_ = entry;
    plainListener_ = makeListener(this, &DeviceSettingsDialog::onPlainAnswer);
    plainQuestion_ =
        askYesNo(topWindow() ? topWindow()->getWindow() : nullptr, "Zorv",
                 "The device's server is reached without encryption: its password would travel in "
                 "the clear. Connect anyway?",
                 plainListener_);
    return;
  }
  connectNested(entry);
}

void DeviceSettingsDialog::onPlainAnswer(IEvent* event) {
  auto* answer = static_cast<AnswerEvent*>(event);
  // The local reference keeps the entry alive when the member is cleared on the next line.
  ref_ptr<ServerInfo> entry = pendingPlain_;
  pendingPlain_ = nullptr;
  plainQuestion_ = nullptr;
  // Only the value 1 connects; any other answer, or none, counts as a refusal.
  if (!entry || !answer || answer->getValue() != 1) {
    declinedPlain_ = entry;
    return;
  }
  // Recorded before connecting, so that later updates with this address and user pass without a
  // question.
  plainConfirmed_ = entry;
  connectNested(entry);
}

void DeviceSettingsDialog::connectNested(ServerInfo* entry) {
  if (!nested_)
    return;
  // Stored before the attempt and whatever its outcome. It means "last tried", not "logged in": a
  // status update with the same login does not try again, but a changed login does.
  connected_ = entry;
  // Counts attempts, not successes.
  ++connects_;
  nested_->connect(*entry, [](int) {});
}

void DeviceSettingsDialog::sendDeviceCommand(uint32_t command) {
  ObjectArray* list = objects();
  if (!list)
    return;
  // Each device of the window gets the command, also when several are open. The leading :: picks
  // the free function; without it the name would mean this method.
  for (uint32_t i = 0; i < list->size(); ++i)
    ::sendDeviceCommand(mirror(), command, list->at(i));
}

void DeviceSettingsDialog::onToolbar(IEvent* event) {
  switch (static_cast<ToolbarEvent*>(event)->getItemId()) {
    case reprobeItem:
      sendDeviceCommand(device_command::reprobe);
      break;
    case ackItem:
      sendDeviceCommand(device_command::ack);
      break;
    case unackItem:
      sendDeviceCommand(device_command::unack);
      break;
    case rebootItem:
      sendDeviceCommand(device_command::reboot);
      break;
    case reconnectItem:
      sendDeviceCommand(device_command::reconnect);
      break;
    default:
      break;
  }
}

ref_ptr<IEnum> DeviceSettingsDialog::tools() {
  ObjectArray* list = objects();
  // With several devices open, the first one decides which tools are offered. An empty list asks
  // with a null device.
  return getDeviceTools(session(), list && list->size() ? list->at(0) : nullptr);
}

// Returns false, and starts nothing, when there is no form or it holds an invalid value, since the
// tool would then work on edits that could not be stored.
bool DeviceSettingsDialog::runChosenTool(uint32_t toolId) {
  Form* f = form();
  if (!f || !f->errorText().empty())
    return false;
  // The tool takes the edits, the server has not: the rows the user changed stay marked (stored
  // the plain way, they lost their colour while still unsent).
  f->storeKeepingMarks();
  cout << "selected tool: " << toolId << endl;
  // The tool gets the dialog's copy under the device's id: the copy itself is a new object
  // without the device's id, so a bandwidth test or a torch opened from here chose no device.
  ref_ptr<BaseObject> target = editObject();
  ObjectArray* list = objects();
  // Only for a single device whose id differs from the edit object's. In other cases the edit
  // object itself goes to the tool.
  if (list && list->size() == 1 && target->getId() != list->at(0)->getId() && mirror()) {
    ref_ptr<BaseObject> copy = mirror()->createObject();
    mirror()->copyObject(copy, target);
    // Set after the copying, so the device's id stands whatever the copy brought along. The edit
    // object keeps its own id.
    copy->setId(list->at(0)->getId());
    target = copy;
  }
  runTool(session(), target, toolId);
  return true;
}

void DeviceSettingsDialog::onTools(IEvent* event) {
  auto* pressed = static_cast<ToolbarEvent*>(event);
  ref_ptr<Menu> menu = createPopupMenu();
  // Rebuilt at each opening, because the menu items carry only positions in this list.
  toolIds_.clear();
  ref_ptr<IEnum> offered = tools();
  // next(nullptr) gives the first tool and next(tool) the one after it, until null. A missing list
  // gives an empty menu.
  for (BaseObject* tool = offered ? offered->next(nullptr) : nullptr; tool; tool = offered->next(tool)) {
    // The size before the push is the tool's position, so the first gets item 1000 and the second
    // 1001. Pushing the id first would put each item one off.
    menu->addItem(firstToolItem + unsigned(toolIds_.size()), offered->entryName(tool), false);
    toolIds_.push_back(tool->getId());
  }
  toolMenu_ = showPopupMenu(menu, makeListener(this, &DeviceSettingsDialog::onToolChosen),
                            pressed ? pressed->getPoint() : Point{}, 0);
}

void DeviceSettingsDialog::onToolChosen(IEvent* event) {
  auto* chosen = static_cast<MenuEvent*>(event);
  // A missing event gives item 0, which lies below the first tool and is dropped by the check that
  // follows.
  unsigned item = chosen ? chosen->getItemId() : 0;
  // With three tools, items 1000 to 1002 pass and 1003 is refused. The lower bound is tested
  // first, as the unsigned subtraction would wrap for a smaller id.
  if (item < firstToolItem || item - firstToolItem >= toolIds_.size())
    return;
  // Holds the window until the method returns, in case running the tool drops the last other
  // reference to it.
  ref_ptr<DeviceSettingsDialog> keep = this;
  (void)runChosenTool(toolIds_[item - firstToolItem]);
}
