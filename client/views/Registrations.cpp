// The object views' registrations, in one explicit table.
#include "client/views/Registrations.h"

#include "client/map/NetMapWindow.h"
#include "client/object/NotesWindows.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/ChartViews.h"
#include "client/views/CreateView.h"
#include "client/views/FunctionViews.h"
#include "client/views/LinkViews.h"
#include "client/views/LogListView.h"
#include "client/views/NetworkViews.h"
#include "client/views/NotesViews.h"
#include "client/views/PanelViews.h"
#include "client/views/SettingsFactory.h"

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
};

constexpr ViewEntry chartViews[] = {
    {"Data Source", &createView<DataSourceListView>, false},
    {"Chart", &createView<ChartListView>, true},
};

constexpr WindowEntry settingsWindows[] = {
    {"Network", &createSettingsWindow<NetworkSettingsDialog>},
    {"Link", &createSettingsWindow<LinkSettingsDialog>},
    {"Link Type", &createSettingsWindow<LinkTypeSettingsDialog>},
    {"Function", &createSettingsWindow<FunctionSettingsDialog>},
    {"Panel", &createSettingsWindow<PanelSettingsDialog>},
    {"Note", &createSettingsWindow<NoteSettingsDialog>},
    {"Chart", &createSettingsWindow<ChartSettingsDialog>},
    {"Chart Line", &createSettingsWindow<ChartLineSettingsDialog>},
    {"Data Source", &createSettingsWindow<DataSourceSettingsDialog>},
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

void registerMapViews() {
  addViews(mapViews);
}

void registerViewSettingsWindows() {
  for (WindowEntry const& e : settingsWindows)
    registerSettingsWindow(e.typeName, e.factory);
  registerNotesWindow(&createNotesWindow);
}

void registerClientViews() {
  registerObjectViews();
  registerChartViews();
  registerMapViews();
  registerViewSettingsWindows();
}
