// The device, device type, MAC mapping, router-system device and device group lists, and the
// tabbed views over them.
#include "client/device/DeviceListViews.h"

#include "base/MemberListener.h"
#include "client/device/ClientDevice.h"
#include "client/device/DeviceColumns.h"
#include "client/device/DeviceCommands.h"
#include "client/device/ServicesDown.h"
#include "client/object/DeviceServices.h"
#include "client/object/ObjectTable.h"
#include "client/router/QenLists.h"
#include "client/views/ImageChoiceEnum.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/ClientService.h"
#include "common/types/Config.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableMenuBinder.h"
#include "gui/window/WindowManager.h"

namespace {

// Shared by the row menus' separators and the toolbars' spacers; no handler here acts on it.
constexpr int separatorItem = 500;
constexpr uint32_t bitmapConnected = 2005;
constexpr uint32_t bitmapDisconnected = 2006;
constexpr uint32_t bitmapSecure = 2109;
constexpr uint32_t refreshBitmap = 2016;
constexpr uint32_t refreshBitmapDisabled = 2017;

// Parent of a device in the tree: its first parent, when that is another device of the list.
class FirstParentEnum final : public EnumProxy {
 public:
  explicit FirstParentEnum(IEnum* devices) : EnumProxy(devices) {}
  // The count starts at 0, so the first ref_ptr makes it 1 and the last release deletes the
  // object. A new one must go straight into a ref_ptr.
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  uint32_t getParentId(BaseObject* entry) override {
    auto* device = dynamic_cast<DeviceFields*>(entry);
    if (!device || device->parentIDs.empty())
      return BaseObject::noId;
    // A parent the list does not hold leaves the device among the table's orphans, shown at the
    // top until such a device comes; a cycle the table breaks itself.
    uint32_t parent = device->parentIDs[0];
    // A device that names itself first becomes a root, and later parents are not tried: device 7
    // with parents {7, 3} gets noId, not 3.
    return parent == entry->getId() ? BaseObject::noId : parent;
  }

 private:
  int count_ = 0;
};

// The row filter of the router-system device list; objects that are not devices are refused by the
// failed cast.
class QendrovaOnly final : public RefCountedAs<IObjectFilter> {
 public:
  bool matches(BaseObject const* object) override {
    auto const* device = dynamic_cast<DeviceFields const*>(object);
    return device && device->qendrova;
  }
};

// Gives filters and columns an enumeration to work on even without a session, so the constructors
// need no null checks of their own.
IEnum* listOrEmpty(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

// A view without a table counts as having nothing selected, which the callers treat as nothing to
// do.
vector<uint32_t> selectedOf(Table* table) {
  vector<uint32_t> ids;
  if (table)
    table->getSelectedIds(ids);
  return ids;
}

void addCustomFieldColumns(ListPanel* panel) {
  panel->addColumn(createTextColumn(memberAccess<&Device::customField1>()), "Custom Field 1", 100, false,
                   false);
  panel->addColumn(createTextColumn(memberAccess<&Device::customField2>()), "Custom Field 2", 100, false,
                   false);
  panel->addColumn(createTextColumn(memberAccess<&Device::customField3>()), "Custom Field 3", 100, false,
                   false);
}

// A menu of the versions (those of the architecture when `arch` is given), items from `first`;
// the ids go to `offered` by position.
IMenu* versionMenu(Session* session, string const* arch, unsigned first, vector<uint32_t>& offered) {
  // The caller owns the menu and gets one even without a session; it is then empty, not null.
  IMenu* menu = createPopupMenu();
  AMirror* versions = session ? session->getMirror<Version>() : nullptr;
  if (!versions)
    return menu;
  for (BaseObject* o = versions->next(nullptr); o; o = versions->next(o)) {
    auto* version = static_cast<Version*>(o);
    if (arch && version->arch != *arch)
      continue;
    // The item number is `first` plus the version's position in `offered`, which must therefore be
    // empty at the start. A version skipped for its architecture takes no number: if the second of
    // three is skipped, the others get first and first + 1, and chooseItem finds them again by
    // subtracting `first`.
    menu->addItem(first + unsigned(offered.size()), o->name(), false);
    offered.push_back(o->getId());
  }
  return menu;
}

IServerSettings* configOf(Session* session) {
  return session ? session->getConfig() : nullptr;
}

}  // namespace

// The result carries no reference yet; the caller must take one, as DeviceListView does.
IEnum* createFirstParentEnum(IEnum* devices) {
  return new FirstParentEnum(devices);
}

// The position is the source type's number: 1 is "local arp", 9 is "qen wireless registration".
// The filter and the column of the MAC mapping list both use this table, so a new name goes before
// the closing null and the order must not change.
char const* const MacMappingListView::sourceTypeNames[] = {
    "none",          "local arp", "snmp interface", "snmp arp",     "snmp dhcp lease",
    "qen interface", "qen arp",   "qen dhcp lease", "qen neighbor", "qen wireless registration",
    nullptr};

// ---- devices ----

DeviceListView::DeviceListView(Session* session, IBase* parent, ObjectList*, bool tree)
    : ListPanel(parent, session, session ? session->getMirror<Device>() : nullptr, nullptr), tree_(tree) {
  AMirror* devices = collection();
  // Only the table's source is wrapped. The commands still go through collection(), the device
  // mirror itself, so they work alike in the list and the tree.
  if (tree && devices && objectTable())
    objectTable()->setSource(ref_ptr<IEnum>(createFirstParentEnum(devices)));
  AMirror* types = session ? session->getMirror<DeviceType>() : nullptr;
  AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
  // The last argument is true for the map filter, whose member is a list of ids, and false where
  // the member holds a single value.
  addFilter("Status", memberAccess<&Device::status>(), getDeviceStatusChoices(), false);
  addFilter("Type", memberAccess<&Device::typeID>(), listOrEmpty(types), false);
  addFilter("Map", memberAccess<&Device::netMapIDs>(), listOrEmpty(maps), true);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createIpListColumn(memberAccess<&Device::addresses>(), session), "Addresses", 120, true, false);
  // The 6 is the length of a MAC address in bytes: the member holds a list of addresses, and each
  // is shown through the manufacturer convertor.
  IConvertor* shortMacs = newListConvertor(
      newFixedSizeListAdapter(6), newMacManufacturerConvertor(configOf(session)), false, false, false);
  addColumn(createFieldColumn(memberAccess<&Device::macs>(), shortMacs, nullptr, true), "MAC", 120, true,
            false);
  addColumn(createEnumColumn(memberAccess<&Device::typeID>(), listOrEmpty(types)), "Type", 100, true, false);
  addColumn(createListColumn(memberAccess<&Device::netMapIDs>(), newSelectionConvertor(listOrEmpty(maps))),
            "Maps", 100, true, false);
  addColumn(createServicesDownColumn(createServicesDownIndex(session)), "Services Down", 150, true, false);
  // The same three columns serve the router-system list, so both show the fields under the same
  // captions.
  addCustomFieldColumns(this);
  addStandardActions();
  addNotesColumn();
  addDeviceIdField(&BaseObject::idMember);
  // The binder calls back into this view, so it is made only when there is a table and is dropped
  // first in the destructor.
  if (Table* t = table())
    menuBinding_ = new TableMenuBinder(t, this, &DeviceListView::onMenu, &DeviceListView::onMenuCommand);
}

DeviceListView::~DeviceListView() {
  // Unbinds the menu handlers while the view they call is still whole.
  menuBinding_ = nullptr;
}

// A new device is made through the wizard. The window is shown only when both the wizard and a
// window manager are there; otherwise the reference is dropped at the end of the method.
void DeviceListView::newObject() {
  Session* s = session();
  ref_ptr<IBase> wizard = openAddDeviceWizard(s, 0);
  auto* windows = s ? dynamic_cast<WindowManager*>(s->windowManager()) : nullptr;
  if (wizard && windows)
    windows->add(wizard, "add device wizard", 0, nullptr);
}

// The selection is read when the command is chosen, not when the menu opened; devices gone from
// the mirror by then are skipped by sendDeviceCommand.
void DeviceListView::sendToSelected(uint32_t command) {
  sendDeviceCommand(collection(), command, selectedOf(table()));
}

void DeviceListView::onMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  // The commands act on the selection rather than on the row under the mouse, so without a
  // selection the items are not offered.
  if (selectedOf(table()).empty())
    return;
  e->menu->addSeparator(separatorItem);
  e->menu->addItem(reprobeItem, "Reprobe", false);
  e->menu->addItem(ackItem, "Ack", false);
  e->menu->addItem(unackItem, "Unack", false);
}

void DeviceListView::onMenuCommand(IEvent* event) {
  switch (static_cast<MenuEvent*>(event)->getItemId()) {
    case reprobeItem:
      sendToSelected(device_command::reprobe);
      break;
    case ackItem:
      sendToSelected(device_command::ack);
      break;
    case unackItem:
      sendToSelected(device_command::unack);
      break;
    // Item numbers other than the three added by onMenu are not this handler's and are ignored.
    default:
      break;
  }
}

// ---- device types ----

DeviceTypeListView::DeviceTypeListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<DeviceType>() : nullptr, nullptr) {
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addStandardActions();
  addNotesColumn();
}

// ---- MAC mappings ----

MacMappingListView::MacMappingListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<MacMapping>() : nullptr, nullptr),
      watches_(createSubscriptionList()) {
  // The choices come from the same table as the "Source Type" column, so a filter choice and a
  // cell with the same number read the same.
  addFilter("Type", memberAccess<&MacMapping::sourceType>(), getStringArrayEnum(sourceTypeNames), false);
  addColumn(createIpColumn(memberAccess<&MacMapping::address>(), session), "Address", 100, true, false);
  addColumn(createMacColumn(memberAccess<&MacMapping::mac>(), session), "MAC", 100, true, false);
  addColumn(createDeviceColumn(memberAccess<&MacMapping::sourceDeviceID>(), session), "Source Device", 100,
            true, false);
  // An unknown source type shows an empty cell.
  addColumn(createNameArrayColumn(memberAccess<&MacMapping::sourceType>(), sourceTypeNames), "Source Type",
            100, true, false);
  addStandardActions();
  addDeviceAddressField(memberAccess<&MacMapping::address>());
  addDeviceIdField(memberAccess<&MacMapping::sourceDeviceID>());
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  // Only toolbar work may follow this return; columns and address fields must be added above it,
  // or a view without a toolbar would lack them.
  if (!bar)
    return;
  bar->addSpacer(separatorItem);
  bar->addIconItem(refreshItem, "Refresh", deviceIcon(refreshBitmap), deviceIcon(refreshBitmapDisabled));
  // The listener calls into this view, and watches_ holds the subscription until the destructor
  // drops it.
  watches_->add(bar->itemEvent(refreshItem), makeListener(this, &MacMappingListView::onRefresh));
}

MacMappingListView::~MacMappingListView() {
  // Ends the toolbar subscription before the rest of the view goes.
  watches_ = nullptr;
}

void MacMappingListView::onRefresh(IEvent*) {
  refresh();
}

void MacMappingListView::refresh() {
  AMirror* mappings = collection();
  // The second path element is the list's number, which refreshMacMappings puts behind the lists
  // path again. A shorter path names no list, and nothing is sent.
  if (mappings && mappings->path().size() >= 2)
    refreshMacMappings(session(), mappings->path()[1]);
}

// ---- router-system devices ----

QendrovaDeviceListView::QendrovaDeviceListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Device>() : nullptr, nullptr),
      watches_(createSubscriptionList()) {
  // Keeps the rows to router-system devices, though the mirror behind the list holds every device.
  // The casts in the column functions below rely on that mirror holding Device objects.
  setFilter(ref_ptr<IObjectFilter>(new QendrovaOnly));
  AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
  addFilter("Map", memberAccess<&Device::netMapIDs>(), listOrEmpty(maps), true);
  // Sorting goes by bitmap number, so connected devices (2005) come before disconnected ones
  // (2006). The width of 23 leaves room for the icon, which needs at least 16.
  addColumn(new BitmapColumnValue([](BaseObject* row) {
              return static_cast<Device*>(row)->qenConnected ? bitmapConnected : bitmapDisconnected;
            }),
            "Status Icon", 23, true, true);
  addColumn(new BitmapColumnValue([](BaseObject* row) {
              // The secure mark needs a live connection: a disconnected device gives 0 and an
              // empty cell, whatever its secureMode says. In sorting, 0 comes before 2109.
              auto* d = static_cast<Device*>(row);
              return d->qenConnected && d->secureMode ? bitmapSecure : 0u;
            }),
            "Secure Mode", 23, true, true);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenStatus>()), "Status", 150, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenVersion>()), "Version", 60, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenArch>()), "Architecture", 70, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenBoard>()), "Board", 100, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenUpgradeStatus>()), "Upgrade Status", 100, true, false);
  addColumn(createTextColumn(memberAccess<&Device::qenPackages>()), "Packages", 400, true, false);
  addCustomFieldColumns(this);
  addStandardActions();
  addNotesColumn();
  addDeviceIdField(&BaseObject::idMember);
  if (Table* t = table())
    menuBinding_ =
        new TableMenuBinder(t, this, &QendrovaDeviceListView::onMenu, &QendrovaDeviceListView::onMenuCommand);
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  // The columns and the row menu are already in place here; without a toolbar only the "Upgrade"
  // button is missing.
  if (!bar)
    return;
  bar->addSpacer(separatorItem);
  bar->addItem(upgradeItem, "Upgrade", nullptr, nullptr, "Upgrade");
  bar->setItemDropDown(upgradeItem, true);
  // Disabled until selectionChanged finds a selected row, since an upgrade needs at least one
  // device.
  bar->setItemEnabled(upgradeItem, false);
  watches_->add(bar->itemEvent(upgradeItem), makeListener(this, &QendrovaDeviceListView::onUpgradeButton));
}

QendrovaDeviceListView::~QendrovaDeviceListView() {
  // Both hold callbacks into this view and are released before its other members.
  menuBinding_ = nullptr;
  watches_ = nullptr;
}

vector<uint32_t> QendrovaDeviceListView::selected() const {
  return selectedOf(table());
}

// Keeps the toolbar button in step with the selection: one selected row is enough to enable it,
// and clearing the selection disables it again.
void QendrovaDeviceListView::selectionChanged() {
  if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr)
    bar->setItemEnabled(upgradeItem, !selected().empty());
}

IMenu* QendrovaDeviceListView::upgradeMenu() {
  // offered_ describes one menu at a time. Building a menu replaces it, so an item number has a
  // meaning only for the menu built last.
  offered_.clear();
  // The button's menu lists every version, without regard to architecture, and has no forced
  // variant: its numbers start at firstUpgradeVersion.
  return versionMenu(session(), nullptr, firstUpgradeVersion, offered_);
}

void QendrovaDeviceListView::fillRowMenu(IMenu* menu, BaseObject* row) {
  auto* device = dynamic_cast<Device*>(row);
  if (!device)
    return;
  // Cleared before the architecture check, so a row without upgrade submenus leaves no versions
  // from an earlier menu for chooseItem to find.
  offered_.clear();
  menu->addSeparator(separatorItem);
  // A device with an empty architecture matches no version list, so its menu has "Reconnect"
  // alone. Otherwise the clicked row's architecture decides which versions are listed.
  if (!device->qenArch.empty()) {
    ref_ptr<IMenu> upgrade = versionMenu(session(), &device->qenArch, firstUpgradeVersion, offered_);
    // The same versions in the same order: one position list serves both submenus.
    vector<uint32_t> again;
    ref_ptr<IMenu> force = versionMenu(session(), &device->qenArch, firstForceVersion, again);
    menu->addSubmenu(upgradeItem, "Upgrade", upgrade, nullptr);
    menu->addSubmenu(forceUpgradeItem, "Force Upgrade", force, nullptr);
  }
  menu->addItem(reconnectItem, "Reconnect", false);
}

// Turns an item number from either the row menu or the toolbar menu back into an action on the
// selected devices. It relies on offered_ still being that of the menu the number came from.
void QendrovaDeviceListView::chooseItem(unsigned item) {
  if (item == unsigned(reconnectItem)) {
    sendDeviceCommand(collection(), device_command::reconnect, selected());
    return;
  }
  // The two number ranges are told apart by this test alone, so firstForceVersion must lie above
  // every upgrade item. With offered_ {12, 15}, firstUpgradeVersion + 1 means version 15 and
  // firstForceVersion + 1 means the same version, forced.
  bool force = item >= firstForceVersion;
  unsigned first = force ? firstForceVersion : firstUpgradeVersion;
  // The lower bound is tested first because the subtraction is unsigned and would wrap. Numbers of
  // other menu items end here, as does firstForceVersion + 2 when two versions were offered.
  if (item < first || item - first >= offered_.size())
    return;
  upgradeDevices(session(), selected(), offered_[item - first], force);
}

void QendrovaDeviceListView::onMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  // A menu opened away from any row gets no items from here, and offered_ keeps its content.
  if (e->object)
    fillRowMenu(e->menu, e->object);
}

void QendrovaDeviceListView::onMenuCommand(IEvent* event) {
  chooseItem(static_cast<MenuEvent*>(event)->getItemId());
}

void QendrovaDeviceListView::onUpgradeButton(IEvent* event) {
  auto* pressed = static_cast<ToolbarEvent*>(event);
  // The reference keeps the menu alive while the popup is open and frees it when the method
  // returns.
  ref_ptr<IMenu> menu = upgradeMenu();
  // The choice comes back as the result, not through onMenuCommand, so it is passed on by hand.
  // Zero means that the menu was closed without a choice.
  unsigned chosen = menu->trackPopup(pressed ? pressed->getPoint() : Point{}, nullptr);
  if (chosen)
    chooseItem(chosen);
}

// ---- device groups ----

DeviceGroupListView::DeviceGroupListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<DeviceGroup>() : nullptr, nullptr),
      watches_(createSubscriptionList()) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  // The members are stored as ids; the device mirror turns them into names, and without a session
  // the empty enumeration takes its place.
  addColumn(
      createListColumn(memberAccess<&DeviceGroup::deviceIDs>(), newSelectionConvertor(listOrEmpty(devices))),
      "Devices", 500, true, false);
  addStandardActions();
  addNotesColumn();
  if (Table* t = table())
    menuBinding_ =
        new TableMenuBinder(t, this, &DeviceGroupListView::onMenu, &DeviceGroupListView::onMenuCommand);
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  // As in the device list, only the button's setup follows; the columns and the row menu do not
  // depend on a toolbar.
  if (!bar)
    return;
  bar->addSpacer(separatorItem);
  bar->addItem(upgradeItem, "Upgrade", nullptr, nullptr, "Upgrade");
  bar->setItemDropDown(upgradeItem, true);
  // Starts disabled; selectionChanged enables it with the first selected group.
  bar->setItemEnabled(upgradeItem, false);
  watches_->add(bar->itemEvent(upgradeItem), makeListener(this, &DeviceGroupListView::onUpgradeButton));
}

DeviceGroupListView::~DeviceGroupListView() {
  // The menu binding and the button's subscription both call into this view and go first.
  menuBinding_ = nullptr;
  watches_ = nullptr;
}

// Looks only at whether a group is selected, not at whether it has members; upgrading an empty
// group sends nothing.
void DeviceGroupListView::selectionChanged() {
  if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr)
    bar->setItemEnabled(upgradeItem, !selectedOf(table()).empty());
}

IMenu* DeviceGroupListView::upgradeMenu() {
  // Starts a new position list, which makes the numbers of any earlier menu void.
  offered_.clear();
  return versionMenu(session(), nullptr, firstUpgradeVersion, offered_);
}

// A group has no architecture of its own, so both submenus list every version and the clicked row
// is not needed.
void DeviceGroupListView::fillRowMenu(IMenu* menu) {
  offered_.clear();
  ref_ptr<IMenu> upgrade = versionMenu(session(), nullptr, firstUpgradeVersion, offered_);
  // Filled only because versionMenu asks for a list. It gets the same ids in the same order as
  // offered_, which chooseItem uses for both submenus.
  vector<uint32_t> again;
  ref_ptr<IMenu> force = versionMenu(session(), nullptr, firstForceVersion, again);
  menu->addSeparator(separatorItem);
  menu->addSubmenu(upgradeItem, "Upgrade", upgrade, nullptr);
  menu->addSubmenu(forceUpgradeItem, "Force Upgrade", force, nullptr);
}

// Decodes the number as the device list does, but the version goes to the members of every
// selected group. upgradeGroups reads the members at that moment, so later changes to a group have
// no effect on the requests.
void DeviceGroupListView::chooseItem(unsigned item) {
  bool force = item >= firstForceVersion;
  unsigned first = force ? firstForceVersion : firstUpgradeVersion;
  // Rejects numbers below the range before subtracting, and those past the last offered version.
  if (item < first || item - first >= offered_.size())
    return;
  upgradeGroups(session(), selectedOf(table()), offered_[item - first], force);
}

void DeviceGroupListView::onMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  // The row only decides whether the items appear; the upgrade itself goes to the selected groups.
  if (e->object)
    fillRowMenu(e->menu);
}

// Every item number of the row menu arrives here; chooseItem drops those that name no offered
// version.
void DeviceGroupListView::onMenuCommand(IEvent* event) {
  chooseItem(static_cast<MenuEvent*>(event)->getItemId());
}

void DeviceGroupListView::onUpgradeButton(IEvent* event) {
  auto* pressed = static_cast<ToolbarEvent*>(event);
  ref_ptr<IMenu> menu = upgradeMenu();
  // Without event data the menu opens at the default point. The chosen number is returned here
  // directly, and 0 means none.
  unsigned chosen = menu->trackPopup(pressed ? pressed->getPoint() : Point{}, nullptr);
  if (chosen)
    chooseItem(chosen);
}

// ---- tabs ----

QendrovaDevicesView::QendrovaDevicesView(Session* session, IBase* parent, ObjectList* collection)
    : TabbedObjectView(parent) {
  // The tabs' views get the tab host as their parent, not this view.
  IBase* host = tabHost();
  addTab("Device", new QendrovaDeviceListView(session, host, collection));
  addTab("Group", new DeviceGroupListView(session, host, collection));
  // The router lists take the host before the session, the reverse of the views in this file. noId
  // is passed because no single device is chosen here.
  addTab("Wireless Registration", new QenRegistrationList(host, session, BaseObject::noId));
  addTab("Simple Queue", new QenSimpleQueueList(host, session, BaseObject::noId));
}

DeviceView::DeviceView(Session* session, IBase* parent, ObjectList* collection) : TabbedObjectView(parent) {
  IBase* host = tabHost();
  addTab("List", new DeviceListView(session, host, collection, false));
  // The same class as "List"; only the last argument differs, and it makes the table use the
  // first-parent enumeration. Each tab has its own table and so its own selection, over one shared
  // device mirror.
  addTab("Tree", new DeviceListView(session, host, collection, true));
  // A tabbed view within a tab, with its own host for its four lists.
  addTab("Qendrova", new QendrovaDevicesView(session, host, collection));
  addTab("Types", new DeviceTypeListView(session, host, collection));
  addTab("Mac Mappings", new MacMappingListView(session, host, collection));
}
