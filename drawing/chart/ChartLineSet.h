// ChartLineSet: lines for the data source ids its owner hands it, each in the next colour of the
// server configuration's chart line colours (a random one past their end), and an event that
// fires once every series added since it was armed has reported. GUI thread only.
#pragma once

#include <cstdint>

#include "base/JoinEvent.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/LineChartDrawer.h"

class Session;

// The colour of the index-th chart line: the configuration's colour at the index, else a random
// one from three calls of crt::rand (the low bytes of blue, green and red).
uint32_t chartLineColor(Session* session, unsigned index);

class ChartLineSet final : public RefCounted {
 public:
  ChartLineSet(Session* session, LineChartDrawer* drawer);

  // A series for the data source, its change notifier added to the loaded event, its line
  // added to the drawer in the next style.
  void addDataSource(uint32_t sourceId);
  ChartLineStyle* nextLineStyle();
  JoinEvent* loaded() const { return loaded_; }
  int lineCount() const { return count_; }

 private:
  ~ChartLineSet() override = default;

  ref_ptr<Session> session_;
  ref_ptr<LineChartDrawer> drawer_;
  int count_ = 0;
  ref_ptr<JoinEvent> loaded_;
};
