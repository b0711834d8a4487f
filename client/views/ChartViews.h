// The chart collections' views and dialogs: the chart list with its data sources tab, the data
// source list, a chart's list of lines, and the chart, chart line and data source settings.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/KeepTimeSettings.h"
#include "client/views/SourceChart.h"
#include "client/views/TabbedObjectView.h"

class Config;
class ObjectList;

// The charts. Activating or dragging a row hands the chart to the container (show and drag
// hooks), which shows that chart's lines; activation opens the chart's settings only where no
// container listens.
class ChartList final : public ListPanel {
 public:
  ChartList(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Charts"; }
  uint32_t featureFlags() override { return 206; }
  void setShowHook(EventListener* hook) override;
  IBase* createWindow(ObjectArray* objects) override;

 private:
  void onActivate(IEvent* event);
  void onDrag(IEvent* event);

  ref_ptr<SubscriptionList> rowSubscriptions_;
  bool showHooked_ = false;
  // The activation being handled was handed to the show hook: the settings window it would
  // open is not made.
  bool shownByActivation_ = false;
};

class DataSourceListView final : public ListPanel {
 public:
  DataSourceListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Data Sources"; }
  uint32_t featureFlags() override { return 238; }
};

// Tabs "Charts" and "Data Sources".
class ChartListView final : public TabbedObjectView {
 public:
  ChartListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Charts"; }
};

// The lines of one chart, in their manual order; "Add" makes a line of this chart.
class ChartElementsList final : public ListPanel {
 public:
  ChartElementsList(Session* session, IBase* parent, uint32_t chartId);
  string getTitle() override { return "Chart Lines"; }
  uint32_t featureFlags() override { return 223; }
  void newObject() override;

 private:
  uint32_t chartId_;
};

class ChartSettingsDialog final : public ObjectWindow {
 public:
  ChartSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  ChartElementsList* elements() const { return elements_; }

 protected:
  ~ChartSettingsDialog() override;

 private:
  ref_ptr<ChartElementsList> elements_;
};

// The colour of the n-th line of a chart: the configuration's n-th line colour, else one made of
// three successive random numbers (the low byte of the first is blue, of the second green, of the
// third red; 0x00BBGGRR).
uint32_t newChartLineColor(Config const* config, uint32_t n);

class ChartLineSettingsDialog final : public ObjectWindow {
 public:
  ChartLineSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class DataSourceSettingsDialog final : public ObjectWindow {
 public:
  DataSourceSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  KeepTimeSettings* keepTimes() const { return keepTimes_; }
  // The "Chart" page's chart of this data source; null unless one existing source is edited.
  SourceChart* chart() const { return chart_; }

 protected:
  ~DataSourceSettingsDialog() override;

 private:
  ref_ptr<KeepTimeSettings> keepTimes_;
  ref_ptr<SourceChart> chart_;
};
