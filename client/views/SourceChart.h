// SourceChart: a chart window over a time chart of given data sources, one line each, placed as a
// wide row of a settings form (the dialogs' history and chart pages). GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "drawing/chart/ChartLineSet.h"
#include "drawing/chart/LineChartDrawer.h"
#include "gui/chart/ChartWindow.h"
#include "runtime/Vector.h"

class Form;
class Session;

class SourceChart final : public RefCounted {
 public:
  // A source id of -1 (none) draws no line.
  SourceChart(Session* session, Form* form, vector<uint32_t> const& sourceIds);

  ChartWindow* window() const { return window_; }
  TimeChartDrawer* drawer() const { return drawer_; }
  ChartLineSet* lines() const { return lines_; }
  // Every line's first data has arrived (at once when there is no line).
  bool loaded() const { return loaded_; }

 private:
  ~SourceChart() override;
  void onLoaded(IEvent*) { loaded_ = true; }

  ref_ptr<TimeChartDrawer> drawer_;
  ref_ptr<ChartLineSet> lines_;
  ref_ptr<ChartWindow> window_;
  ref_ptr<Subscription> loadedSubscription_;
  bool loaded_ = false;
};
