// The object views' registrations, in one explicit table.
#include "client/views/Registrations.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "client/device/ClientDevice.h"
#include "client/device/DeviceCommands.h"
#include "client/device/DeviceGroupTypeDialogs.h"
#include "client/device/DeviceListViews.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/files/FileListView.h"
#include "client/files/FileSettingsDialog.h"
#include "client/map/DiscoverySettingsPanel.h"
#include "client/map/MapItemMenu.h"
#include "client/map/MapListViews.h"
#include "client/map/MapSettingsDialogs.h"
#include "client/map/NetMapWindow.h"
#include "client/mib/MibViews.h"
#include "client/object/NotesWindows.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelView.h"
#include "client/router/QenDialogs.h"
#include "client/router/QenRowTypes.h"
#include "client/tools/DeviceTools.h"
#include "client/tooltip/ElementTooltip.h"
#include "client/views/ChartLineView.h"
#include "client/views/ChartViews.h"
#include "client/views/ClientTool.h"
#include "client/views/ContentsEnum.h"
#include "client/views/CreateView.h"
#include "client/views/FunctionViews.h"
#include "client/views/HistoryActionListView.h"
#include "client/views/LinkViews.h"
#include "client/views/LogListView.h"
#include "client/views/NetworkViews.h"
#include "client/views/NotesViews.h"
#include "client/views/NotificationViews.h"
#include "client/views/PanelViews.h"
#include "client/views/ProbeViews.h"
#include "client/views/RuleViews.h"
#include "client/views/ServiceListPanel.h"
#include "client/views/ServiceViews.h"
#include "client/views/SettingsFactory.h"
#include "client/views/SnmpDialogs.h"
#include "client/views/SnmpProfileViews.h"
#include "client/views/SnmpTableView.h"
#include "client/views/ToolViews.h"
#include "client/views/TypePanel.h"
#include "client/wizard/AddDeviceWizard.h"
#include "client/wizard/WizardServices.h"
#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/template/BuildTemplateVariables.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/ClientService.h"

// The map window is made over the map the collection is, outside any other view.
template <>
IPanel* createView<NetMapWindow>(Session* session, IBase* parent, ObjectList* collection) {
  return new NetMapWindow(session, parent, dynamic_cast<NetworkMap*>(collection), false);
}

// The panel of a panel element is made by the panel layer, which refuses a collection that is no
// panel.
template <>
IPanel* createView<PanelView>(Session* session, IBase* parent, ObjectList* collection) {
  return createPanelElementView(session, parent, collection);
}

namespace {

template <class T>
string classNameOf() {
  char const* mangled = typeid(T).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

template <class T>
AMirror* sessionMirrorOf(Session* session) {
  return session ? session->getMirror<T>() : nullptr;
}

template <class T>
AMirror* newMirrorOf() {
  return new Mirror<T>;
}

// Which registrar enters a row.
enum class Group { types, objects, charts, devices, filesAndMib, maps, panels };

struct ViewRow {
  Group group;
  ViewTableRow row;
};

template <class View, auto... Extra>
constexpr ViewRow view(Group group, char const* typeName, bool listed) {
  return {group, {typeName, &createView<View, Extra...>, listed, &classNameOf<View>}};
}

template <class Dialog, class Object>
constexpr WindowTableRow window(char const* typeName) {
  return {typeName, &createSettingsWindow<Dialog>, &classNameOf<Dialog>, &sessionMirrorOf<Object>,
          &newMirrorOf<Object>};
}

// Every name once, with the class of its view; listed names are offered by the table of contents.
// Lookups are by name, so the order matters to nobody but the reader.
ViewRow const viewTable[] = {
    view<TypePanel>(Group::types, "Object List", true),
    view<SnmpProfileListView>(Group::types, "Snmp Profile", false),
    view<SyslogRuleListView>(Group::types, "Syslog Rule", false),
    view<SnmpTrapRuleListView>(Group::types, "Snmp Trap Rule", false),
    view<ToolListView, 0>(Group::types, "Tool", true),
    view<HistoryActionListView>(Group::types, "History Action", true),
    view<ProbeListView>(Group::objects, "Probe", true),
    view<NetworkListView>(Group::objects, "Network", true),
    view<DeviceView>(Group::devices, "Device", true),
    view<DeviceGroupListView>(Group::devices, "Device Group", false),
    view<DeviceTypeListView>(Group::devices, "Device Type", false),
    view<LinkListView>(Group::objects, "Link", true),
    view<LinkTypeListView>(Group::objects, "Link Type", false),
    view<ServiceListView>(Group::objects, "Service", true),
    view<NotificationListView>(Group::objects, "Notification", true),
    view<LogListView>(Group::objects, "Log Entry", true),
    view<FunctionListView>(Group::objects, "Function", true),
    view<PanelListView>(Group::objects, "Panel", true),
    view<DataSourceListView>(Group::charts, "Data Source", false),
    view<ChartLineView>(Group::charts, "Chart Line", true),
    view<ChartListView>(Group::charts, "Chart", true),
    view<MibNodeView>(Group::filesAndMib, "Mib Node", true),
    view<MibModuleView>(Group::filesAndMib, "Mib Module", false),
    view<FileView>(Group::filesAndMib, "File", true),
    view<NetworkMapView>(Group::maps, "Network Map", true),
    view<NetMapWindow>(Group::maps, "Network Map Element", true),
    view<PanelView>(Group::panels, "Panel Element", true),
};

// The settings window the opener makes for an object, by the object's type name.
WindowTableRow const windowTable[] = {
    window<NetworkSettingsDialog, Network>("Network"),
    window<DeviceSettingsDialog, ClientDevice>("Device"),
    window<DeviceGroupSettingsDialog, DeviceGroup>("Device Group"),
    window<DeviceTypeSettingsDialog, DeviceType>("Device Type"),
    window<LinkSettingsDialog, Link>("Link"),
    window<LinkTypeSettingsDialog, LinkType>("Link Type"),
    window<ServiceSettingsDialog, ClientService>("Service"),
    window<NotificationSettingsDialog, Notification>("Notification"),
    window<MapSettingsDialog, NetworkMap>("Network Map"),
    window<MapElementSettingsDialog, NetworkMapElement>("Network Map Element"),
    window<ProbeSettingsDialog, Probe>("Probe"),
    window<ToolSettingsDialog, ClientTool>("Tool"),
    window<SnmpProfileSettingsDialog, SnmpProfile>("Snmp Profile"),
    window<SyslogRuleSettingsDialog, SyslogRule>("Syslog Rule"),
    window<SnmpTrapRuleSettingsDialog, SnmpTrapRule>("Snmp Trap Rule"),
    window<NoteSettingsDialog, Note>("Note"),
    window<ChartSettingsDialog, Chart>("Chart"),
    window<ChartLineSettingsDialog, ChartLine>("Chart Line"),
    window<DataSourceSettingsDialog, DataSource>("Data Source"),
    window<MibNodeSettingsDialog, MibNode>("Mib Node"),
    window<FunctionSettingsDialog, Function>("Function"),
    window<PanelSettingsDialog, Panel>("Panel"),
    window<FileSettingsDialog, File>("File"),
    window<SnmpInterfaceDialog, SnmpInterface>("Snmp Interface"),
    window<SnmpRouteDialog, SnmpRoute>("Snmp Route"),
    window<SnmpStorageDialog, SnmpStorage>("Snmp Storage"),
    window<SnmpWirelessStationDialog, SnmpWirelessStation>("Snmp Wireless Station"),
    window<SnmpRegistrationEntryDialog, SnmpRegistrationTableEntry>("Snmp Registration Table Entry"),
    window<SnmpQueueDialog, SnmpQueue>("Snmp Queue"),
    window<QenFileDialog, QendrovaFile>("Qendrova File"),
    window<QenInterfaceDialog, QendrovaInterface>("Qendrova Interface"),
    // The router's address objects are of the type "Qendrova Ip"; names are compared exactly.
    window<QenIpDialog, QendrovaIp>("Qendrova Ip"),
    window<QenNeighborDialog, QendrovaNeighbor>("Qendrova Neighbor"),
    window<QenWirelessRegistrationDialog, QendrovaWirelessRegistration>("Qendrova Wireless Registration"),
    window<QenSimpleQueueDialog, QendrovaSimpleQueue>("Qendrova Simple Queue"),
    window<QenArpDialog, QendrovaArp>("Qendrova Arp"),
    window<QenRouteDialog, QendrovaRoute>("Qendrova Route"),
    // The discovery settings of a map's discovery, opened from the map window.
    window<DiscoverySettingsPanel, ClientDiscoverInfo>("Discover Info"),
};

void addViews(Group group) {
  ViewRegistry* registry = ViewRegistry::instance();
  for (ViewRow const& v : viewTable) {
    if (v.group == group)
      registry->add(v.row.typeName, v.row.factory, v.row.listed);
  }
}

}  // namespace

vector<ViewTableRow> clientViewTable() {
  vector<ViewTableRow> rows;
  for (ViewRow const& v : viewTable)
    rows.push_back(v.row);
  return rows;
}

vector<WindowTableRow> settingsWindowTable() {
  vector<WindowTableRow> rows;
  for (WindowTableRow const& w : windowTable)
    rows.push_back(w);
  return rows;
}

void registerTypeViews() {
  addViews(Group::types);
  (void)setAllObjectsFactory(&createContentsEnum);
}

void registerObjectViews() {
  addViews(Group::objects);
  ClientService::setStatusMarker(&serviceStatusMark);
}

void registerChartViews() {
  addViews(Group::charts);
}

void registerDeviceViews() {
  addViews(Group::devices);
  // The device dialog's "Services" page: the services of that device.
  DevicePageMakers pages = devicePageMakers();
  pages.services = [](Session* session, IBase* parent, uint32_t device) {
    ref_ptr<ServiceListPanel> list = new ServiceListPanel(session, parent, true, BaseObject::noId);
    list->setDevice(device);
    return ref_ptr<IPanel>(list.get());
  };
  // Its "Snmp" page: the device's SNMP tables; its "Tools" page (and the device type's): the tools
  // of that device or type, a new one preset to it.
  pages.snmpTables = [](Session* session, IBase* parent, uint32_t device) {
    return ref_ptr<IPanel>(new SnmpTablesView(session, parent, nullptr, device));
  };
  pages.tools = [](Session* session, IBase* parent, uint32_t device) {
    ref_ptr<ToolListView> list = new ToolListView(session, parent, nullptr, true);
    list->setDevice(device);
    return ref_ptr<IPanel>(list.get());
  };
  (void)setDevicePageMakers(pages);
  // The add-device wizard's services page: the same limited list, switched to the new device once
  // the server added it. Without it the page showed only its note and the list was never limited.
  AddDeviceServicesPanel wizardServices;
  wizardServices.make = [](Session* session, IBase* parent) {
    return ref_ptr<IBase>(
        static_cast<IPanel*>(new ServiceListPanel(session, parent, true, BaseObject::noId)));
  };
  wizardServices.limit = [](IBase* panel, uint32_t device) {
    if (auto* list = dynamic_cast<ServiceListPanel*>(static_cast<IPanel*>(panel)))
      list->setDevice(device);
  };
  setAddDeviceServicesPanel(wizardServices);
  // The map's item menu upgrades through the device commands.
  (void)setDeviceUpgrader(&upgradeDevice);
}

void registerFileAndMibViews() {
  addViews(Group::filesAndMib);
  // A font field's "store" button opens the stored fonts' view.
  installFontStoreOpener();
}

void registerMapViews() {
  addViews(Group::maps);
  // The device tools' "show on map" opens the map's window and selects the device's element in it.
  (void)tools::setMapElementShower([](Session*, IPanel* window, uint32_t element) {
    if (auto* map = dynamic_cast<NetMapWindow*>(window))
      map->showElement(element);
  });
}

void registerPanelViews() {
  addViews(Group::panels);
}

void registerViewSettingsWindows() {
  for (WindowTableRow const& w : windowTable)
    registerSettingsWindow(w.typeName, w.factory);
  registerNotesWindow(&createNotesWindow);
}

void registerClientViews() {
  registerClientClasses();
  registerTypeViews();
  registerObjectViews();
  registerChartViews();
  registerDeviceViews();
  registerFileAndMibViews();
  registerMapViews();
  registerPanelViews();
  registerViewSettingsWindows();
  registerDeviceTooltips();
  registerWizardServices();
  // The device services of the object views' tools: finding devices, their tools, the map.
  tools::registerToolServices();
  // The template variables name the probe and interface types as these views do.
  TemplateTypeNames names;
  names.probeTypes = &probeTypeEnum;
  names.snmpInterfaceTypes = [] { return getMapEntryEnum(snmpInterfaceTypes); };
  names.routerInterfaceTypes = [] { return getMapEntryEnum(qenInterfaceTypes); };
  setTemplateTypeNames(names);
}
