// LineChartDrawer: one or more series drawn as lines with a translucent area beneath each, over
// a grid, with a value axis on the left, an x axis at the bottom and a legend. TimeChartDrawer is
// the same with calendar time labels. GUI thread only.
#pragma once

#include <cfloat>

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/AxisLabelLayout.h"
#include "drawing/chart/ChartDrawer.h"
#include "drawing/chart/ChartLegend.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/ChartPath.h"

class LineChartDrawer : public ChartDrawer {
 public:
  explicit LineChartDrawer(Session* session);

  // Appends the line, follows its series and style, and fires.
  void addLine(ChartData* series, ChartLineStyle* style);
  // Takes the first line of the series away (when there is one) and fires.
  void removeLine(ChartData* series);
  void setTimeLayout(AxisLabelLayout* layout);
  void setValueLayout(AxisLabelLayout* layout);

  void draw(cairo_t* cr, Point size) override;

  void setLegendPosition(int position) override;
  ChartRange getDataTimeSpan() override;
  ChartRange getDataValueRange(double from, double to) override;
  void setTimeRange(double from, double to) override;
  void setValueRange(double min, double max) override;
  int getLegendPosition() override { return legendPosition_; }
  ChartRange getFixedTimeRange() override { return timeRange_; }
  ChartRange getFixedValueRange() override { return valueRange_; }
  ChartRange getShownTimeRange() override { return shownTime_; }
  ChartRange getShownValueRange() override { return shownValue_; }
  Rect getPlotRect() override { return plot_; }
  void setCursor(int x, int y) override;

  unsigned lineCount() const { return lines_.size(); }
  ChartData* lineSeries(unsigned i) const { return lines_[i].series; }
  ChartLineStyle* lineStyle(unsigned i) const { return lines_[i].style; }
  AxisLabelLayout* timeLayout() const { return timeLayout_; }
  AxisLabelLayout* valueLayout() const { return valueLayout_; }
  Point cursor() const { return cursor_; }
  // The legend entries of the last drawing, where they were drawn.
  struct LegendBox {
    string title;
    Rect box;
  };
  vector<LegendBox> const& legendBoxes() const { return legendBoxes_; }

 protected:
  ~LineChartDrawer() override;

 private:
  struct Line {
    ref_ptr<ChartData> series;
    ref_ptr<ChartLineStyle> style;
    ref_ptr<Subscription> seriesSubscription;
    ref_ptr<Subscription> styleSubscription;
  };
  // The plot's geometry of one drawing.
  struct Plot {
    double tmin, tmax, tscale;
    double vmin, vscale;
    double left, bottom;
  };

  void onLineChanged(IEvent*);
  void drawLine(cairo_t* cr, Line const& line, Plot const& plot);
  void closePiece(cairo_t* cr, ChartLineStyle* style, double bottom);

  ref_ptr<MemberListener<LineChartDrawer>> listener_;
  vector<Line> lines_;
  int legendPosition_ = legend_position::bottom;
  ref_ptr<AxisLabelLayout> timeLayout_;
  ref_ptr<AxisLabelLayout> valueLayout_;
  ChartRange timeRange_ = noChartRange;
  ChartRange valueRange_ = noChartRange;
  ChartRange shownTime_ = noChartRange;
  ChartRange shownValue_ = noChartRange;
  Rect plot_;
  Point cursor_;
  ChartPath path_;
  vector<LegendBox> legendBoxes_;
};

class TimeChartDrawer final : public LineChartDrawer {
 public:
  // Labels the x axis with calendar times on the server's clock.
  explicit TimeChartDrawer(Session* session);

 private:
  ~TimeChartDrawer() override = default;
};
