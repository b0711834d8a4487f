// ChartLineView: one chart's "Chart Line" objects as a time chart in a chart window, its state
// watched once a second for the container to save. GUI thread only.
#pragma once

#include <cstdint>

#include "base/OldMessage.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "client/panel/PanelBase.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/chart/ChartObjectLineSource.h"
#include "drawing/chart/LineChartDrawer.h"
#include "gui/chart/ChartWindow.h"

class ObjectList;
class Session;

class ChartLineView final : public PanelBase {
 public:
  static constexpr uint32_t stateCheckMs = 1000;

  // The collection is the chart whose lines are shown.
  ChartLineView(Session* session, IBase* parent, ObjectList* collection);

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }

  string getTitle() override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  ChartWindow* chartWindow() const { return window_; }
  ChartObjectLineSource* lines() const { return source_; }
  TimeChartDrawer* drawer() const { return drawer_; }

 private:
  ~ChartLineView() override;
  void openSettings();
  void checkState();

  uint32_t count_ = 0;
  ref_ptr<Session> session_;
  ref_ptr<Chart> chart_;
  uint32_t chartId_ = BaseObject::noId;
  ref_ptr<TimeChartDrawer> drawer_;
  ref_ptr<ChartWindow> window_;
  ref_ptr<ChartObjectLineSource> source_;
  // The chart window's state as last saved, loaded or seen by the check.
  OldMessage saved_;
  ref_ptr<Timer> timer_;
};
