// The object views' registrations, in one explicit table.
#include "client/views/Registrations.h"

#include "client/device/DeviceGroupTypeDialogs.h"
#include "client/device/DeviceListViews.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/files/FileListView.h"
#include "client/files/FileSettingsDialog.h"
#include "client/map/DiscoverySettingsPanel.h"
#include "client/map/MapListViews.h"
#include "client/map/MapSettingsDialogs.h"
#include "client/map/NetMapWindow.h"
#include "client/mib/MibViews.h"
#include "client/object/NotesWindows.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/AllObjects.h"
#include "client/panel/ViewRegistry.h"
#include "client/router/QenDialogs.h"
#include "client/tools/DeviceTools.h"
#include "client/tooltip/ElementTooltip.h"
#include "client/views/ChartLineView.h"
#include "client/views/ChartViews.h"
#include "client/views/ContentsEnum.h"
#include "client/views/CreateView.h"
#include "client/views/FunctionViews.h"
#include "client/views/LinkViews.h"
#include "client/views/LogListView.h"
#include "client/views/NetworkViews.h"
#include "client/views/NotesViews.h"
#include "client/views/NotificationViews.h"
#include "client/views/PanelViews.h"
#include "client/views/ServiceListPanel.h"
#include "client/views/ServiceViews.h"
#include "client/views/SettingsFactory.h"
#include "client/views/TypePanel.h"
#include "client/wizard/WizardServices.h"
#include "common/types/ClientService.h"

namespace {

struct ViewEntry {
  char const* typeName;
  PanelFactory factory;
  bool listed;
};

struct WindowEntry {
  char const* typeName;
  ref_ptr<IBase> (*factory)(IWindow* parent, Session* session, IBase* context, ObjectArray* objects);
};

constexpr ViewEntry objectViews[] = {
    {"Network", &createView<NetworkListView>, true},
    {"Link", &createView<LinkListView>, true},
    {"Link Type", &createView<LinkTypeListView>, false},
    {"Log Entry", &createView<LogListView>, true},
    {"Function", &createView<FunctionListView>, true},
    {"Panel", &createView<PanelListView>, true},
    {"Device", &createView<DeviceView>, true},
    {"Device Group", &createView<DeviceGroupListView>, false},
    {"Device Type", &createView<DeviceTypeListView>, false},
    {"Service", &createView<ServiceListView>, true},
    {"Notification", &createView<NotificationListView>, true},
};

// The table of contents, with the enumeration panel elements choose from.
constexpr ViewEntry typeViews[] = {
    {"Object List", &createView<TypePanel>, true},
};

constexpr ViewEntry chartViews[] = {
    {"Data Source", &createView<DataSourceListView>, false},
    {"Chart Line", &createView<ChartLineView>, true},
    {"Chart", &createView<ChartListView>, true},
};

constexpr ViewEntry fileAndMibViews[] = {
    {"File", &createView<FileView>, true},
    {"Mib Node", &createView<MibNodeView>, true},
    {"Mib Module", &createView<MibModuleView>, false},
};

constexpr WindowEntry settingsWindows[] = {
    {"Network", &createSettingsWindow<NetworkSettingsDialog>},
    {"Device", &createSettingsWindow<DeviceSettingsDialog>},
    {"Device Group", &createSettingsWindow<DeviceGroupSettingsDialog>},
    {"Device Type", &createSettingsWindow<DeviceTypeSettingsDialog>},
    {"Link", &createSettingsWindow<LinkSettingsDialog>},
    {"Link Type", &createSettingsWindow<LinkTypeSettingsDialog>},
    {"Function", &createSettingsWindow<FunctionSettingsDialog>},
    {"Panel", &createSettingsWindow<PanelSettingsDialog>},
    {"Service", &createSettingsWindow<ServiceSettingsDialog>},
    {"Notification", &createSettingsWindow<NotificationSettingsDialog>},
    {"Note", &createSettingsWindow<NoteSettingsDialog>},
    {"Chart", &createSettingsWindow<ChartSettingsDialog>},
    {"Chart Line", &createSettingsWindow<ChartLineSettingsDialog>},
    {"Data Source", &createSettingsWindow<DataSourceSettingsDialog>},
    {"File", &createSettingsWindow<FileSettingsDialog>},
    {"Mib Node", &createSettingsWindow<MibNodeSettingsDialog>},
    {"Qendrova File", &createSettingsWindow<QenFileDialog>},
    {"Qendrova Interface", &createSettingsWindow<QenInterfaceDialog>},
    {"Qendrova Neighbor", &createSettingsWindow<QenNeighborDialog>},
    {"Qendrova Wireless Registration", &createSettingsWindow<QenWirelessRegistrationDialog>},
    {"Network Map", &createSettingsWindow<MapSettingsDialog>},
    {"Network Map Element", &createSettingsWindow<MapElementSettingsDialog>},
    {"Discover Info", &createSettingsWindow<DiscoverySettingsPanel>},
};

IPanel* createMapView(Session* session, IBase* parent, ObjectList* collection) {
  return new NetMapWindow(session, parent, dynamic_cast<NetworkMap*>(collection), false);
}

constexpr ViewEntry mapViews[] = {
    {"Network Map Element", &createMapView, true},
    {"Network Map", &createView<NetworkMapView>, true},
};

template <size_t N>
void addViews(ViewEntry const (&entries)[N]) {
  ViewRegistry* registry = ViewRegistry::instance();
  for (ViewEntry const& e : entries)
    registry->add(e.typeName, e.factory, e.listed);
}

}  // namespace

void registerObjectViews() {
  addViews(objectViews);
  ClientService::setStatusMarker(&serviceStatusMark);
}

void registerChartViews() {
  addViews(chartViews);
}

void registerFileAndMibViews() {
  addViews(fileAndMibViews);
}

void registerTypeViews() {
  addViews(typeViews);
  (void)setAllObjectsFactory(&createContentsEnum);
}

void registerMapViews() {
  addViews(mapViews);
  // The device tools' "show on map" opens the map's window and selects the device's element in it.
  (void)tools::setMapElementShower([](Session*, IPanel* window, uint32_t element) {
    if (auto* map = dynamic_cast<NetMapWindow*>(window))
      map->showElement(element);
  });
}

void registerViewSettingsWindows() {
  for (WindowEntry const& e : settingsWindows)
    registerSettingsWindow(e.typeName, e.factory);
  // The device dialog's "Services" page: the services of that device.
  DevicePageMakers pages = devicePageMakers();
  pages.services = [](Session* session, IBase* parent, uint32_t device) {
    ref_ptr<ServiceListPanel> list = new ServiceListPanel(session, parent, true, BaseObject::noId);
    list->setDevice(device);
    return ref_ptr<IPanel>(list.get());
  };
  (void)setDevicePageMakers(pages);
  registerNotesWindow(&createNotesWindow);
}

void registerClientViews() {
  registerObjectViews();
  registerChartViews();
  registerFileAndMibViews();
  registerTypeViews();
  registerMapViews();
  registerViewSettingsWindows();
  registerDeviceTooltips();
  registerWizardServices();
}
