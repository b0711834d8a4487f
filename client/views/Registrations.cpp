// The object views' registrations, in one explicit table.
#include "client/views/Registrations.h"

#include "client/files/FileListView.h"
#include "client/files/FileSettingsDialog.h"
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
#include "client/views/HistoryActionListView.h"
#include "client/views/LinkViews.h"
#include "client/views/LogListView.h"
#include "client/views/NetworkViews.h"
#include "client/views/NotesViews.h"
#include "client/views/PanelViews.h"
#include "client/views/ProbeViews.h"
#include "client/views/RuleViews.h"
#include "client/views/SettingsFactory.h"
#include "client/views/SnmpProfileViews.h"
#include "client/views/ToolViews.h"
#include "client/views/TypePanel.h"
#include "client/wizard/WizardServices.h"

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
    {"Network", &createView<NetworkListView>, true},     {"Link", &createView<LinkListView>, true},
    {"Link Type", &createView<LinkTypeListView>, false}, {"Log Entry", &createView<LogListView>, true},
    {"Function", &createView<FunctionListView>, true},   {"Panel", &createView<PanelListView>, true},
    {"Probe", &createView<ProbeListView>, true},
};

// The table of contents, with the enumeration panel elements choose from.
constexpr ViewEntry typeViews[] = {
    {"Object List", &createView<TypePanel>, true},
    {"Snmp Profile", &createView<SnmpProfileListView>, false},
    {"Syslog Rule", &createView<SyslogRuleListView>, false},
    {"Snmp Trap Rule", &createView<SnmpTrapRuleListView>, false},
    {"Tool", &createView<ToolListView>, true},
    {"History Action", &createView<HistoryActionListView>, true},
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
    {"Link", &createSettingsWindow<LinkSettingsDialog>},
    {"Link Type", &createSettingsWindow<LinkTypeSettingsDialog>},
    {"Function", &createSettingsWindow<FunctionSettingsDialog>},
    {"Panel", &createSettingsWindow<PanelSettingsDialog>},
    {"Snmp Profile", &createSettingsWindow<SnmpProfileSettingsDialog>},
    {"Syslog Rule", &createSettingsWindow<SyslogRuleSettingsDialog>},
    {"Snmp Trap Rule", &createSettingsWindow<SnmpTrapRuleSettingsDialog>},
    {"Tool", &createSettingsWindow<ToolSettingsDialog>},
    {"Probe", &createSettingsWindow<ProbeSettingsDialog>},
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
};

IPanel* createMapView(Session* session, IBase* parent, ObjectList* collection) {
  return new NetMapWindow(session, parent, dynamic_cast<NetworkMap*>(collection), false);
}

constexpr ViewEntry mapViews[] = {
    {"Network Map Element", &createMapView, true},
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
