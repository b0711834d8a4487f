// ChartObjectLineSource: the lines of one "Chart" object: its "Chart Line" objects, each line in
// the colours and opacities its object gives (ChartLineObjectStyle). Shows nothing until the
// chart and chart line mirrors are fresh and the chart exists. GUI thread only.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/chart/ChartLineSource.h"

// The look of a line as a "Chart Line" object gives it; fires when the chart's list reports a
// change of that object or a change without one.
class ChartLineObjectStyle final : public ChartLineStyle {
 public:
  ChartLineObjectStyle(ChartLine* line, IEnum* chartLines);

  IDependee* changed() override { return changed_; }
  uint32_t getLineColor() override { return line_->lineColor; }
  uint32_t getLineWidth() override { return line_->lineStyle; }
  uint32_t getLineOpacity() override { return line_->lineOpacity; }
  uint32_t getFillColor() override { return line_->fillColor; }
  uint32_t getFillOpacity() override { return line_->fillOpacity; }
  uint32_t getLegendColor() override { return line_->lineColor; }
  ChartLine* line() const { return line_; }

 private:
  ~ChartLineObjectStyle() override;

  ref_ptr<Dependee> changed_;
  ref_ptr<ChartLine> line_;
  ref_ptr<IEnum> chartLines_;
  ref_ptr<IBase> subscription_;
};

class ChartObjectLineSource final : public ChartLineSource {
 public:
  ChartObjectLineSource(Session* session, LineChartDrawer* drawer, uint32_t chartId);

  // The first of the chart's "Chart Line" objects (in the mirror's order) that names the data
  // source, else a new default one.
  ChartLineStyle* makeStyle(uint32_t sourceId) override;
  Chart* chart() const { return chart_; }

 private:
  ~ChartObjectLineSource() override;
  void onChartsFresh();
  void onLinesFresh();

  uint32_t chartId_;
  ref_ptr<Chart> chart_;
  ref_ptr<AMirror> charts_;
  ref_ptr<AMirror> chartLines_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<MirrorRefresher> linesRefresher_;
  // The chart's "Chart Line" objects.
  ref_ptr<IEnum> list_;
};
