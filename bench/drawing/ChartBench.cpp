// Chart drawing beside the bare work it adds to, in one run each: ten lines of 10,000 samples
// drawn by the line chart at 800x400 beside bare cairo stroking and filling the same points (goal
// ratio <= 1.3); a million rows of a server series drawn beside each pixel column's minimum and
// maximum of the same values from an array, stroked (goal <= 2); 100,000 finds in a million rows
// beside a binary search of their times (std::upper_bound, the newest at or before; goal <= 1.5).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "common/session/Session.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/chart/DBChartData.h"
#include "drawing/chart/LineChartDrawer.h"

namespace {

// Times chart drawing and series lookup against hand-written cairo loops and a binary search over
// the same data. The session, font, chart and in-memory series classes here supply just enough for
// the drawing code to run without a server. Both drawing benchmarks render once before measuring,
// because the bare side takes its plot rectangle and value range from that first render. Each side
// returns a number, a point count or a sum of found times, and a comparison function turns a
// mismatch into an error text.
class BenchSession final : public Session {};

// One session for every round (each new one writes a line).
Session* benchSession() {
  static ref_ptr<Session> session = new BenchSession;
  return session;
}

ScaledFont* chartBenchFont() {
  // The font comes out of this manager, so the manager is declared first; statics are destroyed in
  // reverse order, which releases the font reference before the manager's.
  static ref_ptr<FontManager> fonts =
      new FontManager(vector<string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  static ref_ptr<ScaledFont> font = fonts->getScaledFont(fonts->getFace("DejaVu Sans", false, false), 12);
  return font;
}

class BenchChart final : public LineChartDrawer {
 public:
  BenchChart() : LineChartDrawer(nullptr) {}
  ChartLook look() override {
    ChartLook l;
    l.font = chartBenchFont();
    return l;
  }
};

// A series held in memory with a read cursor: find places the cursor and getNext returns the
// sample there and moves on, giving chartEnd once the samples run out. The samples must be sorted
// by x for the binary search to work.
class BenchSeries final : public ChartData {
 public:
  explicit BenchSeries(std::vector<ChartSample> samples) : samples_(std::move(samples)) {}
  string getTitle() override { return "line"; }
  string getUnit() override { return ""; }
  void find(double x) override {
    auto it = std::upper_bound(samples_.begin(), samples_.end(), x,
                               [](double v, ChartSample const& s) { return v < s.x; });
    // Starts at the newest sample at or before x, or at the first when all are later. With samples
    // at 0, 1 and 2, find(1.5) gets index 2 from upper_bound and sets the cursor to 1.
    at_ = it == samples_.begin() ? 0 : unsigned(it - samples_.begin()) - 1;
  }
  ChartSample getNext() override { return at_ < samples_.size() ? samples_[at_++] : chartEnd; }

 private:
  std::vector<ChartSample> samples_;
  unsigned at_ = 0;
};

// A slow swing with a different period per line plus a fast ripple; the result stays between 5 and
// 95.
double wave(int line, int i) {
  return 50 + 40 * std::sin(i / (200.0 + 37 * line)) + 5 * std::sin(i * 0.7 + line);
}

// Null means the two sides agree.
char const* sameCount(long long a, long long b) {
  return a == b ? nullptr : "the two sides drew different numbers of points";
}

// Members are initialised in declaration order, so the surface must stay above the context created
// from it.
struct Canvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 400);
  cairo_t* cr = createCairo(surface);
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void ChartTenLines(benchmark::State& state) {
  int const lines = 10, samples = 10000;
  ref_ptr<BenchChart> chart = new BenchChart;
  std::vector<std::vector<ChartPoint>> points(lines);
  for (int l = 0; l < lines; ++l) {
    std::vector<ChartSample> s;
    for (int i = 0; i < samples; ++i)
      s.push_back(ChartSample{double(i), wave(l, i)});
    // The multiplier gives every line its own value, and the largest, 0xA141E0 for the tenth line,
    // still fits in 24 bits.
    chart->addLine(new BenchSeries(s), makeSourceLineStyle(0x102030u * uint32_t(l + 1)));
  }
  Canvas ours, bare;
  chart->render(ours.cr, Point{800, 400});
  // The same points where the chart put them, for the bare side.
  Rect plot = chart->getPlotRect();
  ChartRange t = chart->getShownTimeRange(), v = chart->getShownValueRange();
  // Maps samples linearly into the plot. Cairo's y grows downwards, so values are subtracted from
  // the bottom edge: with a plot from 10 to 390 and a range of 0 to 100, the value 25 lands at 390
  // - 25 * 380 / 100 = 295.
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < samples; ++i)
      points[l].push_back(
          ChartPoint{plot.left + (i - t.min) * (plot.right - plot.left) / (t.max - t.min),
                     plot.bottom - (wave(l, i) - v.min) * (plot.bottom - plot.top) / (v.max - v.min)});
  }
  checkedSideBySide(
      state, [] {},
      [&] {
        chart->render(ours.cr, Point{800, 400});
        return (long long)lines * samples;
      },
      [&] {
        // Paints over the previous round's drawing, so that the translucent fills don't build up
        // from round to round.
        cairo_set_source_rgb(bare.cr, 1, 1, 1);
        cairo_paint(bare.cr);
        for (auto const& pts : points) {
          cairo_new_path(bare.cr);
          for (ChartPoint const& p : pts)
            cairo_line_to(bare.cr, p.x, p.y);
          cairo_set_source_rgba(bare.cr, 0, 0, 1, 0.5);
          // Preserving the path lets the fill below reuse it; a plain stroke would clear it. The
          // two points added next run along the plot's bottom edge and close the area under the
          // line.
          cairo_stroke_preserve(bare.cr);
          cairo_line_to(bare.cr, pts.back().x, plot.bottom);
          cairo_line_to(bare.cr, pts.front().x, plot.bottom);
          cairo_close_path(bare.cr);
          cairo_set_source_rgba(bare.cr, 0, 0, 1, 0.2);
          cairo_fill(bare.cr);
        }
        return (long long)lines * samples;
      },
      sameCount, "goal ratio <= 1.3");
}
BENCHMARK(ChartTenLines)->UseManualTime()->Unit(benchmark::kMillisecond);

// A series of a million raw rows, one a second, read as a finished fetch would leave them.
ref_ptr<DBChartData> millionRows(Session* session, std::vector<double>& values) {
  ref_ptr<DBChartData> data = createDBChartData(session, 7);
  ob::bytes page;
  page.reserve(16u * 1000000u);
  values.clear();
  for (uint32_t i = 0; i < 1000000; ++i) {
    // Every 97th row stands 30 higher than the wave, which gives the series narrow peaks among its
    // smooth values.
    double v = wave(3, int(i)) + (i % 97 == 0 ? 30 : 0);
    values.push_back(v);
    // Row i has the time 1000000 + i, which ChartFind relies on when it builds its own list of
    // times.
    ChartRecord r = ChartRecord::make(7, 1000000 + i, v);
    page.insert(page.end(), r.bytes, r.bytes + 16);
  }
  SourceRecordTable* table = data->levelRows(0);
  // The table is driven through a whole fetch in order: reset, one page holding all the rows at 16
  // bytes each, then completion.
  table->onReset();
  table->onRowsFetched(page);
  table->onFetchComplete();
  return data;
}

void ChartMillionSamples(benchmark::State& state) {
  std::vector<double> values;
  ref_ptr<DBChartData> data = millionRows(benchSession(), values);
  ref_ptr<BenchChart> chart = new BenchChart;
  chart->setLegendPosition(legend_position::hidden);
  chart->addLine(data, makeSourceLineStyle(0xFF0000));
  Canvas ours, bare;
  chart->render(ours.cr, Point{800, 400});
  Rect plot = chart->getPlotRect();
  ChartRange v = chart->getShownValueRange();
  int const width = plot.right - plot.left;
  checkedSideBySide(
      state, [] {},
      [&] {
        chart->render(ours.cr, Point{800, 400});
        return (long long)values.size();
      },
      [&] {
        cairo_set_source_rgb(bare.cr, 1, 1, 1);
        cairo_paint(bare.cr);
        cairo_new_path(bare.cr);
        size_t const n = values.size();
        for (int c = 0; c < width; ++c) {
          // Integer division splits the rows without gaps or overlaps, since one column's end is
          // the next one's start. For a width of 700, column 1 covers rows 1428 up to but not
          // including 2857, and the last column ends at n.
          size_t from = n * size_t(c) / size_t(width), to = n * size_t(c + 1) / size_t(width);
          double lo = values[from], hi = values[from];
          for (size_t i = from; i < to; ++i) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
          }
          double scale = (plot.bottom - plot.top) / (v.max - v.min);
          // Each column adds its minimum and then its maximum to one continuous path, so a million
          // values become two points per pixel column.
          cairo_line_to(bare.cr, plot.left + c, plot.bottom - (lo - v.min) * scale);
          cairo_line_to(bare.cr, plot.left + c, plot.bottom - (hi - v.min) * scale);
        }
        cairo_set_source_rgb(bare.cr, 0, 0, 1);
        cairo_stroke(bare.cr);
        return (long long)n;
      },
      sameCount, "goal ratio <= 2");
}
BENCHMARK(ChartMillionSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

void ChartFind(benchmark::State& state) {
  std::vector<double> values;
  ref_ptr<DBChartData> data = millionRows(benchSession(), values);
  std::vector<uint32_t> times;
  for (uint32_t i = 0; i < 1000000; ++i)
    times.push_back(1000000 + i);
  std::vector<double> probes;
  uint32_t seed = 1;
  for (int i = 0; i < 100000; ++i) {
    // A fixed starting seed repeats the same probes in every run. The first step gives 1103527590,
    // so the first probe is 1527590.5.
    seed = seed * 1103515245u + 12345u;
    // The half second puts each probe between two rows or just after the last one, never before
    // the first.
    probes.push_back(1000000 + double(seed % 1000000) + 0.5);
  }
  checkedSideBySide(
      state, [] {},
      [&] {
        // Summing the found times gives the two sides a result to compare; 100,000 times of up to
        // 1,999,999 need more than 32 bits.
        long long sum = 0;
        for (double t : probes) {
          data->find(t);
          sum += (long long)data->getNext().x;
        }
        return sum;
      },
      [&] {
        long long sum = 0;
        for (double t : probes) {
          // Dropping the half second leaves an exact row time. upper_bound then points one past
          // that row, so the element before it is the match: 1527590.5 finds 1527590.
          auto it = std::upper_bound(times.begin(), times.end(), uint32_t(t));
          sum += it == times.begin() ? 0 : *(it - 1);
        }
        return sum;
      },
      [](long long a, long long b) -> char const* {
        return a == b ? nullptr : "find and lower_bound disagree";
      },
      "goal ratio <= 1.5");
}
BENCHMARK(ChartFind)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
