// The line chart's drawing: the plot rectangle and shown ranges, background-only cases, lines
// in pieces at gaps, the cut at the right edge, points far outside the plot, a time range of
// one value, the change notifier, and a million samples drawn reduced against the full path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChartDrawTesting.h"
#include "base/MemberListener.h"
#include "drawing/chart/ChartPath.h"

using namespace chart_draw_testing;

namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t red = 0xFF0000;  // as a pixel; the style colour 0x0000FF

struct DrawerCounter {
  int n = 0;
  void onEvent(IEvent*) { ++n; }
};

ChartSample S(double x, double v) {
  return ChartSample{x, v};
}

// A chart of fixed ranges (0..100 by 0..10) without a legend, one line filled opaque red.
ref_ptr<TestLineChart> fixedChart(std::vector<ChartSample> samples, uint32_t lineWidth = 0) {
  ref_ptr<TestLineChart> chart = new TestLineChart;
  chart->setLegendPosition(legend_position::hidden);
  chart->setTimeRange(0, 100);
  chart->setValueRange(0, 10);
  chart->addLine(new ArraySeries(std::move(samples)),
                 new LineStyle(0x0000FF, lineWidth, 100, 0x0000FF, 100, 0x0000FF));
  return chart;
}

int xOf(LineChartDrawer* c, double t) {
  Rect p = c->getPlotRect();
  return int(p.left + (t - 0) * (p.right - p.left) / 100.0);
}

TEST(LineChartDrawer, PlotRectangleAndShownRanges) {
  int const fh = int(chartFont()->getHeight());
  for (int position : {legend_position::hidden, legend_position::bottom, legend_position::top}) {
    ref_ptr<TestLineChart> chart = fixedChart({S(0, 1), S(100, 9)});
    chart->setLegendPosition(position);
    Picture pic(chart, 400, 300);
    Rect plot = chart->getPlotRect();
    int labelWidth = 0;
    for (unsigned i = 0; i < chart->valueLayout()->getCount(); ++i)
      labelWidth =
          std::max(labelWidth, int(chart->look().font->getTextWidth(chart->valueLayout()->getLabel(i).text)));
    int y0 = 0, y1 = 300;
    if (position == legend_position::bottom)
      y1 = 300 - (fh + 2 * (fh / 2));
    if (position == legend_position::top)
      y0 = fh + 2 * (fh / 2);
    EXPECT_EQ(plot.left, labelWidth + fh) << position;
    EXPECT_EQ(plot.right, plot.left + 400 - labelWidth - fh - fh / 2) << position;
    EXPECT_EQ(plot.bottom, y1 - 2 * fh) << position;
    EXPECT_EQ(plot.top, y0 + fh) << position;
    EXPECT_EQ(chart->getShownTimeRange(),
              (ChartRange{chart->timeLayout()->getMin(), chart->timeLayout()->getMax()}));
    EXPECT_EQ(chart->getShownValueRange(), (ChartRange{0, 10}));
    EXPECT_EQ(chart->getFixedTimeRange(), (ChartRange{0, 100}));
  }
  // Automatic ranges: the data's span and values.
  ref_ptr<TestLineChart> chart = new TestLineChart;
  chart->addLine(new ArraySeries({S(1000, 3), S(2000, 7)}), makeSourceLineStyle(0xFF));
  Picture pic(chart, 400, 300);
  EXPECT_EQ(chart->getDataTimeSpan(), (ChartRange{1000, 2000}));
  EXPECT_EQ(chart->getDataValueRange(1000, 2000), (ChartRange{3, 7}));
  EXPECT_LE(chart->getShownTimeRange().min, 1000);
  EXPECT_GE(chart->getShownTimeRange().max, 2000);
  EXPECT_LE(chart->getShownValueRange().min, 3);
  EXPECT_GE(chart->getShownValueRange().max, 7);
  ASSERT_EQ(chart->legendBoxes().size(), 1u);
  EXPECT_EQ(chart->legendBoxes()[0].title, "series");
}

TEST(LineChartDrawer, OnlyTheBackgroundWhenNothingCanBePlotted) {
  struct Case {
    char const* what;
    ref_ptr<TestLineChart> chart;
    int width, height;
  };
  std::vector<Case> cases;
  cases.push_back({"no lines", new TestLineChart, 300, 200});
  ref_ptr<TestLineChart> empty = new TestLineChart;
  empty->addLine(new ArraySeries({}), makeSourceLineStyle(0xFF));
  empty->addLine(new ArraySeries({}), makeSourceLineStyle(0xFF00));
  cases.push_back({"only empty series", empty, 300, 200});
  ref_ptr<TestLineChart> tall = new TestLineChart;
  tall->setLegendPosition(legend_position::left);
  tall->addLine(new ArraySeries({S(0, 1), S(1, 2)}, "a title that cannot fit in so low a chart"),
                makeSourceLineStyle(0xFF));
  cases.push_back({"legend at the left too tall", tall, 120, 20});
  ref_ptr<TestLineChart> inverted = fixedChart({S(0, 1)});
  inverted->setTimeRange(10, 5);
  cases.push_back({"inverted time range", inverted, 300, 200});
  ref_ptr<TestLineChart> narrow = fixedChart({S(0, 1)});
  cases.push_back({"narrower than four font heights", narrow, 40, 200});
  for (Case& c : cases) {
    Picture pic(c.chart, c.width, c.height);
    EXPECT_EQ(pic.countNot(white), 0) << c.what;
    EXPECT_TRUE(c.chart->getPlotRect().isEmpty()) << c.what;
    EXPECT_EQ(c.chart->getShownTimeRange(), noChartRange) << c.what;
  }
  // Without a font nothing at all is drawn.
  ref_ptr<TestLineChart> fontless = new TestLineChart(nullptr);
  fontless->addLine(new ArraySeries({S(0, 1), S(1, 2)}), makeSourceLineStyle(0xFF));
  Picture black(fontless, 50, 50);
  EXPECT_EQ(black.countNot(0), 0);
}

TEST(LineChartDrawer, LinesInPiecesCutAndClampedAsPixels) {
  // A gap between 40 and 60: two filled pieces.
  ref_ptr<TestLineChart> gap = fixedChart({S(0, 5), S(40, 5), S(50, chartGap), S(60, 5), S(100, 5)});
  Picture g(gap, 400, 300);
  Rect p = gap->getPlotRect();
  int const low = p.bottom - 3;
  EXPECT_EQ(g.at(xOf(gap, 20), low), red);
  EXPECT_EQ(g.at(xOf(gap, 80), low), red);
  EXPECT_NE(g.at(xOf(gap, 50), low), red);
  EXPECT_NE(g.at(xOf(gap, 45), low), red);
  // Above the line (value 5) nothing is filled.
  EXPECT_NE(g.at(xOf(gap, 20), p.top + 3), red);

  // A sample after the right end: cut at the edge by interpolation, nothing beyond.
  ref_ptr<TestLineChart> cut = fixedChart({S(0, 5), S(200, 5)});
  Picture c(cut, 400, 300);
  p = cut->getPlotRect();
  EXPECT_EQ(c.at(p.right - 2, low), red);
  for (int x = p.right + 2; x < 400; ++x)
    ASSERT_NE(c.at(x, low), red) << x;
  // A sample before the left end: the line starts at the edge with the interpolated value.
  ref_ptr<TestLineChart> before = fixedChart({S(-100, 0), S(100, 10)});
  Picture b(before, 400, 300);
  p = before->getPlotRect();
  EXPECT_EQ(b.at(p.left + 2, p.bottom - int(0.45 * (p.bottom - p.top))), red);
  EXPECT_NE(b.at(p.left + 2, p.bottom - int(0.55 * (p.bottom - p.top))), red);
  for (int x = 0; x < p.left - 1; ++x)
    ASSERT_NE(b.at(x, low), red) << x;

  // Values far outside the fixed range: the visible part is the same as for values only a
  // little outside it (cairo's coordinates would wrap at 2^23).
  ref_ptr<TestLineChart> huge = fixedChart({S(0, 5), S(50, 1e12), S(100, -1e12)});
  ref_ptr<TestLineChart> big = fixedChart({S(0, 5), S(50, 5e3), S(100, -5e3)});
  Picture h(huge, 400, 300), k(big, 400, 300);
  p = huge->getPlotRect();
  int differ = 0, filled = 0;
  for (int y = p.top; y < p.bottom; ++y) {
    for (int x = p.left; x < p.right; ++x) {
      differ += h.at(x, y) != k.at(x, y);
      filled += h.at(x, y) == red;
    }
  }
  EXPECT_GT(filled, 1000);
  EXPECT_LT(differ, (p.bottom - p.top) * 6);
}

TEST(LineChartDrawer, ARangeOfOneTimeAndTheNotifier) {
  ref_ptr<TestLineChart> chart = fixedChart({S(0, 5), S(100, 5)});
  chart->setTimeRange(50, 50);
  Picture pic(chart, 400, 300);
  EXPECT_FALSE(chart->getPlotRect().isEmpty());
  EXPECT_EQ(chart->timeLayout()->getScale(), 0);

  DrawerCounter counter;
  ref_ptr<Subscription> sub =
      subscribe(chart->changedEvent(), makeListener(&counter, &DrawerCounter::onEvent));
  ref_ptr<ArraySeries> other = new ArraySeries({});
  chart->removeLine(other);
  EXPECT_EQ(counter.n, 1);
  chart->addLine(other, makeSourceLineStyle(1));
  EXPECT_EQ(counter.n, 2);
  other->changedNow();
  EXPECT_EQ(counter.n, 3);
  chart->setCursor(5, 6);
  EXPECT_EQ(counter.n, 3);
  EXPECT_EQ(chart->cursor(), (Point{5, 6}));
  chart->removeLine(other);
  EXPECT_EQ(counter.n, 4);
  EXPECT_EQ(chart->lineCount(), 1u);
  other->changedNow();
  EXPECT_EQ(counter.n, 4);
  for (auto set : {+[](LineChartDrawer* c) { c->setLegendPosition(3); },
                   +[](LineChartDrawer* c) { c->setValueRange(1, 2); },
                   +[](LineChartDrawer* c) { c->setTimeRange(1, 2); }})
    set(chart);
  EXPECT_EQ(counter.n, 7);
  EXPECT_EQ(chart->getLegendPosition(), 3);
}

// Fills (and strokes, when asked) the points as the chart does, into a fresh white picture.
std::vector<uint32_t> rasterise(std::vector<ChartPoint> const& pts, int width, int height, double bottom,
                                bool stroke) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = createCairo(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (unsigned i = 0; i < pts.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, pts[i].x, pts[i].y);
    else
      cairo_line_to(cr, pts[i].x, pts[i].y);
  }
  if (stroke) {
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke_preserve(cr);
  }
  cairo_line_to(cr, pts.back().x, bottom);
  cairo_line_to(cr, pts.front().x, bottom);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 0, 0, 0.2);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::vector<uint32_t> out(size_t(width) * height);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < height; ++y)
    std::memcpy(&out[size_t(y) * width], data + y * cairo_image_surface_get_stride(s), size_t(width) * 4);
  cairo_surface_destroy(s);
  return out;
}

// Pixels of a whose every channel does not lie between the lowest and the highest of that
// channel in b's pixels within one pixel (give or take `slack`): a drawn a pixel away from b.
int outsideNeighbours(std::vector<uint32_t> const& a, std::vector<uint32_t> const& b, int width, int height,
                      int slack) {
  int far = 0;
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      uint32_t pa = a[size_t(y) * width + x];
      for (int sh = 0; sh < 24; sh += 8) {
        int v = int((pa >> sh) & 0xFF), lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int w = int((b[size_t(y + dy) * width + x + dx] >> sh) & 0xFF);
            lo = std::min(lo, w);
            hi = std::max(hi, w);
          }
        }
        if (v < lo - slack || v > hi + slack) {
          ++far;
          break;
        }
      }
    }
  }
  return far;
}

// Inked pixels of a (any channel below 0xF8) with no inked pixel within one pixel in b.
int inkedAlone(std::vector<uint32_t> const& a, std::vector<uint32_t> const& b, int width, int height) {
  auto inked = [](uint32_t p) {
    return ((p >> 16) & 0xFF) < 0xF8 || ((p >> 8) & 0xFF) < 0xF8 || (p & 0xFF) < 0xF8;
  };
  int far = 0;
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      if (!inked(a[size_t(y) * width + x]))
        continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = inked(b[size_t(y + dy) * width + x + dx]);
      }
      far += !near;
    }
  }
  return far;
}

TEST(LineChartDrawer, ManySamplesReducedDrawWithinAPixelOfTheFullPath) {
  int const width = 800, height = 400;
  // A million samples of a smooth line, filled; fifty thousand (62 a column) jumping up and down
  // within each column, also stroked (the stroke covers the band the jumps fill in part; cairo's
  // stroker is too slow for a million segments in a test).
  for (int count : {1000000, 50000}) {
    std::vector<ChartPoint> full;
    ChartPath path;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      double x = 10 + i * (width - 20.0) / count;
      double y =
          200 + 120 * std::sin(i * 333.0 / count) + (count < 100000 ? double((seed >> 16) % 61) - 30 : 0);
      if (i == count / 3)
        y = 20;  // one spike
      full.push_back(ChartPoint{x, y});
      path.add(x, y);
    }
    std::vector<ChartPoint> reduced(path.points().begin(), path.points().end());
    EXPECT_LE(reduced.size(), 4u * (width - 19));
    EXPECT_EQ(path.added(), unsigned(count));
    bool const stroke = count < 100000;
    std::vector<uint32_t> a = rasterise(full, width, height, 380, stroke);
    std::vector<uint32_t> b = rasterise(reduced, width, height, 380, stroke);
    if (!stroke) {
      // A smooth line: every shade within a pixel of the full drawing's.
      EXPECT_EQ(outsideNeighbours(a, b, width, height, 8), 0) << count;
      EXPECT_EQ(outsideNeighbours(b, a, width, height, 8), 0) << count;
    } else {
      // Jumps within a column: the full path's many spikes shade the band more densely than the
      // column's four points can, but the same pixels are inked, within a pixel.
      EXPECT_EQ(inkedAlone(a, b, width, height), 0) << count;
      EXPECT_EQ(inkedAlone(b, a, width, height), 0) << count;
    }
  }
}

TEST(LineChartDrawer, ChartPathKeepsBandCrossings) {
  ChartPath path;
  path.add(0, 0);
  path.add(10, 4 * ChartPath::band);
  path.add(20, 0);
  std::vector<ChartPoint> pts(path.points().begin(), path.points().end());
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts[1].y, ChartPath::band);
  EXPECT_NEAR(pts[1].x, 2.5, 1e-9);
  EXPECT_EQ(pts[2].y, ChartPath::band);
  EXPECT_NEAR(pts[3].x, 17.5, 1e-9);
  EXPECT_EQ(pts[4].y, 0);
  for (ChartPoint const& q : pts)
    EXPECT_LE(std::fabs(q.y), ChartPath::band);
}

}  // namespace
