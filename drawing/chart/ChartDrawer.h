// ChartDrawer: what chart windows and panes steer on any chart: the shown time and value ranges
// (fixed or automatic), the legend position, and where the last drawing put the plot. Also the
// chart look every chart drawer reads from the server configuration. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Rect.h"
#include "base/RefPtr.h"
#include "drawing/Drawer.h"
#include "drawing/FontFace.h"
#include "drawing/chart/ChartData.h"
#include "runtime/Vector.h"

class Session;

namespace legend_position {
inline constexpr int hidden = 0;
inline constexpr int top = 1;
inline constexpr int bottom = 2;
inline constexpr int left = 3;
inline constexpr int right = 4;
}  // namespace legend_position

// The configuration's chart font and colours (0x00BBGGRR).
struct ChartLook {
  ref_ptr<ScaledFont> font;
  uint32_t background = 0xFFFFFF;
  uint32_t text = 0;
  uint32_t grid = 0xC0C0C0;
  vector<uint32_t> lineColors;
};

class ChartDrawer : public Drawer {
 public:
  explicit ChartDrawer(Session* session);

  virtual void setLegendPosition(int position) = 0;
  // The union of the series' time spans.
  virtual ChartRange getDataTimeSpan() = 0;
  // The union of the series' value ranges between the two times.
  virtual ChartRange getDataValueRange(double from, double to) = 0;
  // Fixes the shown time range; noChartRange: automatic.
  virtual void setTimeRange(double from, double to) = 0;
  virtual void setValueRange(double min, double max) = 0;
  virtual int getLegendPosition() = 0;
  virtual ChartRange getFixedTimeRange() = 0;
  virtual ChartRange getFixedValueRange() = 0;
  // The axes' ranges of the last drawing.
  virtual ChartRange getShownTimeRange() = 0;
  virtual ChartRange getShownValueRange() = 0;
  // The plot area of the last drawing; all 0 when nothing was plotted.
  virtual Rect getPlotRect() = 0;
  // Keeps the pointer position over the chart; neither fires nor changes the drawing.
  virtual void setCursor(int x, int y) = 0;

  Session* session() const { return session_; }
  // The chart font (the configuration's chartFont from the session's font manager) and colours;
  // no font without a session, a configuration or a font manager.
  virtual ChartLook look();

 protected:
  ~ChartDrawer() override;
  void fireChanged() { changedEvent()->fire(nullptr); }

 private:
  ref_ptr<Session> session_;
};

// The chart look of the session's configuration (ChartDrawer::look's answer); the pie, bar,
// waterfall and density drawers read it too.
ChartLook chartLookOf(Session* session);

// A server colour as cairo's source, at the alpha.
void setChartColor(cairo_t* cr, uint32_t color, double alpha = 1);
