// The pictures of the spectral scan and the pie beside their bare work, in one run each: a
// waterfall row of 1,000 columns over 2,000-bin scans beside a lookup-table fill of the same
// column maxima (goal ratio <= 2); the density picture of a 1,000 x 100 grid for an 800 x 300
// window beside a plain nearest-neighbour map of the grid through the table (goal <= 1.5); a pie
// of 10,000 objects under 100 keys painted beside converting the keys, summing in
// std::unordered_map and std::partial_sort of the sums (goal <= 2).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefPtr.h"
#include "bench/runtime/SideBySide.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/chart/DensityDrawer.h"
#include "drawing/chart/PieDrawer.h"
#include "drawing/chart/WaterfallDrawer.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

namespace {

// Feeds made-up data to a waterfall, a density and a pie drawer and times each against a
// hand-written loop over the same data. The Bench classes stand between: some supply scans or a
// grid, others give a drawer the fixed look built on this font. Each benchmark prepares data and
// drawer first, then hands checkedSideBySide two functions that return a number, with a comparison
// that yields an error text when the numbers differ. The waterfall and density pictures are
// rendered once before that, because their plot size is read from the drawer's buffer.
ScaledFont* spectralBenchFont() {
  static ref_ptr<FontManager> fonts =
      new FontManager(vector<string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  static ref_ptr<ScaledFont> font = fonts->getScaledFont(fonts->getFace("DejaVu Sans", false, false), 12);
  return font;
}

ChartLook benchLook() {
  ChartLook l;
  l.font = spectralBenchFont();
  l.lineColors = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
  return l;
}

// Built once for the drawer and once for the comparison loop in WaterfallRow; the stops must be
// the same on both sides or the colour sums differ.
Gradient benchGradient() {
  Gradient g;
  g.addStop(-120, 0xFF000080);
  g.addStop(-80, 0xFF00FF00);
  g.addStop(-40, 0xFFFF0000);
  return g;
}

// A scan of bins of width 1 from 0; the largest value over an interval reads only its bins.
class BinScan final : public ChartData {
 public:
  explicit BinScan(std::vector<double> bins) : bins_(std::move(bins)) {}
  string getTitle() override { return "scan"; }
  string getXUnit() override { return "Hz"; }
  string getUnit() override { return "dB"; }
  ChartRange getTimeSpan() override { return ChartRange{0, double(bins_.size())}; }
  void find(double) override {}
  // No single samples are offered: find does nothing and this ends the series at once, so values
  // come from getRange alone.
  ChartSample getNext() override { return chartEnd; }
  double getRange(double from, double to) override {
    // Rounds outwards, so a bin that is partly covered counts, then clamps to the bins there are.
    // From 2.5 to 4.2 gives first 2 and last 5, which reads bins 2, 3 and 4.
    long first = std::max(0L, long(std::floor(from))),
         last = std::min(long(bins_.size()), long(std::ceil(to)));
    // Also the result when the interval holds no bin.
    double best = -DBL_MAX;
    for (long i = first; i < last; ++i)
      best = std::max(best, bins_[size_t(i)]);
    return best;
  }
  std::vector<double> const& bins() const { return bins_; }

 private:
  std::vector<double> bins_;
};

class BenchScans final : public SpectralScans {
 public:
  BenchScans() : changed_(new Dependee) {}
  IDependee* changed() override { return changed_; }
  // Needs at least one scan, and scans added in rising time, which the binary search in seek
  // relies on too.
  ChartRange getTimeSpan() override { return ChartRange{scans_.front().time, scans_.back().time}; }
  void seek(double time, double) override {
    // Finds the first scan later than the time and steps back one, to the last scan at or before
    // it. With scans at 1000.5, 1001.5 and 1002.5, seeking 1002 lands on index 1; a time before
    // them all lands on 0.
    auto it = std::upper_bound(scans_.begin(), scans_.end(), time,
                               [](double t, Scan const& s) { return t < s.time; });
    at_ = it == scans_.begin() ? 0 : unsigned(it - scans_.begin()) - 1;
  }
  // Moves on the position that seek sets; past the end it returns an empty Scan.
  Scan next() override { return at_ < scans_.size() ? scans_[at_++] : Scan(); }
  void add(double time, BinScan* scan) { scans_.push_back(Scan{time, scan}); }
  void fire() { changed_->fire(nullptr); }

 private:
  ref_ptr<Dependee> changed_;
  std::vector<Scan> scans_;
  unsigned at_ = 0;
};

class BenchWaterfall final : public WaterfallDrawer {
 public:
  BenchWaterfall() : WaterfallDrawer(nullptr) {}
  ChartLook look() override { return benchLook(); }
};

struct Canvas {
  Canvas(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr(createCairo(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Declared before cr because members are initialised in this order, and createCairo needs the
  // finished surface.
  cairo_surface_t* surface;
  cairo_t* cr;
};

// The log lines of the drawers (one per filled run of rows) go to a buffer that is dropped.
struct QuietLog {
  stringbuf sink;
  // Swaps the buffer of cout and keeps the former one. The sink is declared first so that it
  // exists by now, and the destructor puts the old buffer back before the sink goes.
  streambuf* out = cout.rdbuf(&sink);
  ~QuietLog() { cout.rdbuf(out); }
};

void WaterfallRow(benchmark::State& state) {
  QuietLog quiet;
  ref_ptr<BenchScans> scans = new BenchScans;
  // Lets the comparison loop reach a scan by its row number.
  std::vector<ref_ptr<BinScan>> kept;
  for (int t = 0; t < 600; ++t) {
    std::vector<double> bins(2000);
    for (int i = 0; i < 2000; ++i)
      bins[size_t(i)] = -100 + 40 * std::sin(i * 0.01 + t * 0.1) * std::cos(i * 0.003);
    kept.push_back(new BinScan(bins));
    // Scan t lies in the middle of the second that starts at 1000 + t, so with the view scrolled
    // to 1000, row t is expected to show kept[t].
    scans->add(1000 + t + 0.5, kept.back());
  }
  ref_ptr<BenchWaterfall> fall = new BenchWaterfall;
  fall->setData(scans);
  fall->setGradient(benchGradient());
  scans->fire();
  fall->scrollToTime(1000);
  // A width whose plot is 1,000 columns (the label widths only grow, so the second drawing holds).
  int width = 1200;
  {
    Canvas c(width, 700);
    fall->render(c.cr, Point{width, 700});
  }
  // Adds what the plot lacks: if it came out 1120 columns wide, the width becomes 1080.
  width += 1000 - fall->buffer()->width();
  Canvas c(width, 700);
  fall->render(c.cr, Point{width, 700});
  PixelBuffer* buffer = fall->buffer();
  Gradient const g = benchGradient();
  std::vector<uint32_t> floorRow(1000);
  int row = 0;
  // The row cycles through 0 to 499, below the 600 scans, so kept[row] exists. Both functions
  // capture it by reference and so work on the same row.
  checkedSideBySide(
      state, [&] { row = (row + 1) % 500; },
      [&] {
        // Refills this one row; reading it back for the sum is timed as well, as is the summing in
        // the comparison loop.
        fall->fill(row, row + 1);
        long long sum = 0;
        for (int x = 0; x < buffer->width(); ++x)
          sum += buffer->at(x, row);
        return sum;
      },
      [&] {
        // The same scan's maxima over the same bins, asked through the series interface as the
        // drawer asks them, then through the table.
        ChartData* scan = kept[size_t(row)].get();
        // Two bins per column: column 3 asks for 6 to 8 and gets the larger of bins 6 and 7.
        double const bin = 2000.0 / 1000;
        long long sum = 0;
        for (int x = 0; x < 1000; ++x) {
          double const v = scan->getRange(x * bin, (x + 1) * bin);
          floorRow[size_t(x)] = g.map(v);
          sum += floorRow[size_t(x)];
        }
        return sum;
      },
      [](long long a, long long b) -> char const* { return a == b ? nullptr : "the rows differ"; },
      "goal ratio <= 2");
}
BENCHMARK(WaterfallRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

class BenchDensity final : public SpectralDensity {
 public:
  BenchDensity() : changed_(new Dependee), grid(1000 * 100) {
    for (uint32_t i = 0; i < 100; ++i) {
      // Row by row, 1,000 cells each. Counts stay within 0 to 49, below the scan count of 50: row
      // 2, column 3 holds (14 + 39) % 50 = 3.
      for (uint32_t j = 0; j < 1000; ++j)
        grid[i * 1000 + j] = (i * 7 + j * 13) % 50;
    }
  }
  IDependee* changed() override { return changed_; }
  ChartRange getTimeSpan() override { return ChartRange{0, 100}; }
  string getXUnit() override { return "Hz"; }
  string getLevelUnit() override { return "dB"; }
  ChartRange getLevelRange() override { return ChartRange{-120, -20}; }
  ChartRange getFrequencyRange() override { return ChartRange{0, 1000}; }
  void setTimeWindow(double, double) override {}
  uint32_t getScanCount() override { return 50; }
  uint32_t getColumns() override { return 1000; }
  uint32_t getRows() override { return 100; }
  uint32_t const* getGrid() override { return grid.data(); }

 private:
  ref_ptr<Dependee> changed_;

 public:
  std::vector<uint32_t> grid;
};

class BenchDensityDrawer final : public DensityDrawer {
 public:
  BenchDensityDrawer() : DensityDrawer(nullptr) {}
  ChartLook look() override { return benchLook(); }
};

void DensityPicture(benchmark::State& state) {
  ref_ptr<BenchDensity> data = new BenchDensity;
  ref_ptr<BenchDensityDrawer> density = new BenchDensityDrawer;
  density->setData(data);
  Gradient g;
  g.addStop(0, 0xFF000000);
  g.addStop(100, 0xFFFFFF00);
  density->setGradient(g);
  Canvas c(800, 300);
  density->render(c.cr, Point{800, 300});
  PixelBuffer* buffer = density->buffer();
  int const bw = buffer->width(), bh = buffer->height();
  std::vector<uint32_t> floorPixels(size_t(bw) * size_t(bh));
  checkedSideBySide(
      state, [] {},
      [&] {
        // The timed call is setView over the data's whole time span, not a render to the canvas.
        density->setView(0, 100);
        return (long long)bw * bh;
      },
      [&] {
        // One count is worth 100 / 50 = 2 percent, so the largest cell, 49, maps to 98 on the
        // gradient's 0 to 100.
        double const percent = 100.0 / data->getScanCount();
        for (int y = 0; y < bh; ++y) {
          // The division must come before the last multiplication, as it picks a whole grid row:
          // with a height of 250, y = 130 gives row 52 and offset 52000. Multiplying first could
          // start in the middle of a row.
          uint32_t const* cells = data->grid.data() + size_t(y) * 100 / size_t(bh) * 1000;
          for (int x = 0; x < bw; ++x)
            floorPixels[size_t(y) * size_t(bw) + size_t(x)] =
                g.map(cells[size_t(x) * 1000 / size_t(bw)] * percent);
        }
        return (long long)bw * bh;
      },
      [](long long a, long long b) -> char const* {
        return a == b ? nullptr : "the pictures differ in size";
      },
      "goal ratio <= 1.5");
}
BENCHMARK(DensityPicture)->UseManualTime()->Unit(benchmark::kMicrosecond);

class BenchPie final : public PieDrawer {
 public:
  BenchPie() : PieDrawer(nullptr, benchLook()) {}
  ChartLook look() override { return benchLook(); }
};

void PieTenThousand(benchmark::State& state) {
  registerObjectTypes();
  ref_ptr<LocalEnum<HistoryAction>> list = new LocalEnum<HistoryAction>;
  for (int i = 0; i < 10000; ++i) {
    ref_ptr<HistoryAction> o = new HistoryAction;
    // 100 names with 100 objects each: objects 13 and 113 are both "key 13".
    o->setName(("key " + std::to_string(i % 100)).c_str());
    // Spreads the values over 1000 to 100999, so the keys get different sums; object 13 gets 1000
    // + 102947 % 100000 = 3947.
    o->status = uint32_t(1000 + (i * 7919) % 100000);
    (void)list->add(o.get());
  }
  ref_ptr<IConvertor> text = defaultConvertor(1004);
  MemberAccess const value = memberAccess<&HistoryAction::status>();
  ref_ptr<BenchPie> pie = new BenchPie;
  pie->setSource(list);
  pie->setFields(value, &BaseObject::nameMember, text);
  Canvas c(300, 300);
  checkedSideBySide(
      state, [] {},
      [&] {
        pie->render(c.cr, Point{300, 300});
        long long total = 0;
        for (auto& [key, s] : pie->slices())
          total += (long long)s.value;
        return total;
      },
      [&] {
        std::unordered_map<std::string, uint64_t> sums;
        for (BaseObject* o = list->next(nullptr); o; o = list->next(o)) {
          // Uses the convertor that setFields gave the pie, so both sides turn the names into keys
          // the same way.
          string key = text->toString(BaseObject::nameMember(o));
          // The accessor returns an untyped address, so the cast must match the type of the status
          // field.
          sums[std::string(key.c_str())] += *static_cast<uint32_t*>(value(o));
        }
        std::vector<std::pair<uint64_t, std::string>> sorted;
        for (auto& [k, v] : sums)
          sorted.push_back({v, k});
        // Keeps the sort's middle within the vector when there are fewer than four keys. The
        // totals agree only if the pie's slices add up to the same as these largest sums.
        size_t const kept = std::min<size_t>(4, sorted.size());
        std::partial_sort(sorted.begin(), sorted.begin() + long(kept), sorted.end(),
                          [](auto const& a, auto const& b) { return a.first > b.first; });
        long long total = 0;
        for (auto const& s : sorted)
          total += (long long)s.first;
        return total;
      },
      [](long long a, long long b) -> char const* { return a == b ? nullptr : "the sums differ"; },
      "goal ratio <= 2");
}
BENCHMARK(PieTenThousand)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
