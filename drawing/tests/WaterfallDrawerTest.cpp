// The waterfall over synthetic scans: which scan each row shows (white before the first and
// after the last, the latest begun by a row's start, the largest of several inside one row),
// the incremental fill of new scans with its log line, scrolling that moves rows and refills
// the uncovered ones, the point under the pointer, the detail clamp, and the buffer as painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartDrawTesting.h"
#include "SpectralTesting.h"
#include "drawing/chart/WaterfallDrawer.h"
#include "runtime/Ostream.h"
#include "runtime/tests/StdoutCapture.h"

namespace waterfall_test {

using spectral_testing::Scans;
using Shot = chart_draw_testing::Picture;

class TestWaterfall final : public WaterfallDrawer {
 public:
  TestWaterfall() : WaterfallDrawer(nullptr) {}
  ChartLook look() override {
    ChartLook l;
    l.font = chart_draw_testing::chartFont();
    return l;
  }
  void onChange() override { ++changes; }
  int changes = 0;
};

Gradient levels() {
  Gradient g;
  g.addStop(0, 0xFF0000FF);
  g.addStop(100, 0xFFFF0000);
  return g;
}

struct Fixture {
  ref_ptr<Scans> scans = new Scans;
  ref_ptr<TestWaterfall> fall = new TestWaterfall;
  Fixture() {
    fall->setData(scans);
    fall->setGradient(levels());
  }
  // The buffer row as the mapped values it should hold (-1: white).
  std::vector<uint32_t> row(int r) {
    std::vector<uint32_t> out;
    for (int x = 0; x < fall->buffer()->width(); ++x)
      out.push_back(fall->buffer()->at(x, r));
    return out;
  }
  std::vector<uint32_t> expected(std::vector<double> const& bins) {
    Gradient g = levels();
    std::vector<uint32_t> out;
    int const w = fall->buffer()->width();
    double const bin = fall->frequencyRange().max / w;
    for (int x = 0; x < w; ++x) {
      // The bin of the column's start; columns are narrower than a bin here.
      double v = bins[unsigned(x * bin)];
      unsigned const last = unsigned(std::ceil((x + 1) * bin)) - 1;
      if (last < bins.size() && last != unsigned(x * bin))
        v = std::max(v, bins[last]);
      out.push_back(v < 0 ? Gradient::white : g.map(v));
    }
    return out;
  }
};

std::vector<double> const a = {10, 10, 10, 10}, b = {20, 25, 20, 25}, c = {30, 90, 10, 10},
                          d = {50, 10, 70, 10}, e = {40, 10, 10, 80}, f = {60, 60, 60, 60},
                          none = {-1, -1, -1, -1};

TEST(WaterfallDrawerTest, RowsShowTheScansOfTheirPeriod) {
  Fixture w;
  w.scans->addQuietly(2.5, a);
  w.scans->addQuietly(5.5, b);
  w.scans->addQuietly(8.1, c);
  w.scans->addQuietly(8.4, d);
  w.scans->addQuietly(8.7, e);
  w.scans->fire();
  Shot p(w.fall.get(), 400, 300);
  ASSERT_NE(w.fall->buffer(), nullptr);
  struct Case {
    int row;
    std::vector<double> bins;
  };
  // Rows before the first scan and after the last are white; a row takes the latest scan begun
  // by its start when none begins inside it, else the largest of those that do.
  std::vector<Case> const cases = {
      {0, none}, {1, none}, {2, a}, {3, a}, {4, a}, {5, b}, {6, b}, {7, b}, {8, {50, 90, 70, 80}},
      {9, none}, {10, none}};
  for (Case const& c : cases)
    EXPECT_EQ(w.row(c.row), w.expected(c.bins)) << "row " << c.row;
  // The painted picture is the buffer.
  Point const o = w.fall->pictureOrigin();
  for (int r = 0; r < 10; ++r) {
    uint32_t argb = w.fall->buffer()->at(3, r);
    EXPECT_EQ(p.at(o.x + 3, o.y + r), argb & 0xFFFFFF) << r;
  }
}

TEST(WaterfallDrawerTest, NewScansFillFromTheLastOne) {
  Fixture w;
  w.scans->add(2.5, a);
  w.scans->add(8.7, e);
  { Shot p(w.fall.get(), 400, 300); }
  int const height = w.fall->buffer()->height(), width = w.fall->buffer()->width();
  EXPECT_EQ(w.row(9), w.expected(none));
  int const before = w.fall->changes;
  stdout_capture::begin();
  w.scans->add(10.5, f);
  cout.flush();
  std::string log = stdout_capture::end();
  EXPECT_NE(
      log.find("WaterfallDrawer: fill 8-11, " + std::to_string(width) + "," + std::to_string(height) + "\n"),
      std::string::npos)
      << log;
  EXPECT_EQ(w.fall->changes, before + 1);
  EXPECT_EQ(w.fall->lastFilledRow(), 11);
  EXPECT_EQ(w.row(8), w.expected(e));
  EXPECT_EQ(w.row(9), w.expected(e));
  EXPECT_EQ(w.row(10), w.expected(f));
  EXPECT_EQ(w.row(11), w.expected(none));
}

TEST(WaterfallDrawerTest, ScrollingMovesRowsAndFillsTheUncovered) {
  Fixture w;
  for (int t = 0; t < 40; ++t)
    w.scans->addQuietly(t + 0.5, {double(t), double(t), double(t), double(t)});
  w.scans->fire();
  { Shot p(w.fall.get(), 400, 300); }
  int const h = w.fall->buffer()->height();
  auto value = [&](int t) { return std::vector<double>(4, double(t)); };
  EXPECT_EQ(w.row(5), w.expected(value(5)));
  w.fall->scrollRows(3);
  EXPECT_EQ(w.fall->origin(), 3);
  for (int r : {0, 5, h - 4, h - 1}) {
    int const t = r + 3;
    EXPECT_EQ(w.row(r), w.expected(t < 40 ? value(t) : none)) << r;
  }
  w.fall->scrollRows(-2);
  EXPECT_EQ(w.fall->origin(), 1);
  EXPECT_EQ(w.row(0), w.expected(value(1)));
  EXPECT_EQ(w.row(1), w.expected(value(2)));
  EXPECT_EQ(w.row(2), w.expected(value(3)));
  // By more than the height: every row is filled again.
  stdout_capture::begin();
  w.fall->scrollRows(h + 5);
  cout.flush();
  std::string log = stdout_capture::end();
  EXPECT_NE(log.find("fill 0-" + std::to_string(h) + ","), std::string::npos) << log;
  EXPECT_EQ(w.row(0), w.expected(h + 6 < 40 ? value(h + 6) : none));
  // To a time: whole row periods nearest to it.
  w.fall->scrollToTime(10.4);
  EXPECT_EQ(w.fall->origin(), 10);
  EXPECT_EQ(w.row(0), w.expected(value(10)));
}

TEST(WaterfallDrawerTest, CalendarTimesFarFromTheOrigin) {
  Fixture w;
  w.scans->add(1700000000.5, a);
  w.scans->add(1700000002.5, f);
  { Shot p(w.fall.get(), 400, 300); }
  w.fall->scrollToTime(1700000000);
  EXPECT_EQ(w.fall->origin(), 1700000000);
  EXPECT_EQ(w.row(0), w.expected(a));
  EXPECT_EQ(w.row(2), w.expected(f));
  w.fall->scrollToTime(0);
  EXPECT_EQ(w.fall->origin(), 0);
  EXPECT_EQ(w.row(0), w.expected(none));
}

TEST(WaterfallDrawerTest, PointUnderThePointer) {
  Fixture w;
  w.scans->add(100, a);
  w.scans->add(150, b);
  w.fall->scrollToTime(90);
  { Shot p(w.fall.get(), 400, 300); }
  Point const o = w.fall->pictureOrigin();
  int const width = w.fall->buffer()->width();
  auto at = w.fall->pointAt(o.x + width / 2, o.y + 20);
  EXPECT_DOUBLE_EQ(at.time, 110);
  EXPECT_DOUBLE_EQ(at.frequency, 4.0 / width * (width / 2));
  // Outside the picture, or before the data.
  EXPECT_EQ(w.fall->pointAt(o.x - 1, o.y + 20), (WaterfallDrawer::FrequencyTime{0, 0}));
  EXPECT_EQ(w.fall->pointAt(o.x + 1, o.y + 5), (WaterfallDrawer::FrequencyTime{0, 0}));
  EXPECT_EQ(w.fall->pointAt(o.x + width, o.y + 20), (WaterfallDrawer::FrequencyTime{0, 0}));
  ChartRange shown = w.fall->getShownTimeRange(300);
  int const fh = int(chart_draw_testing::chartFont()->getHeight());
  EXPECT_EQ(shown.min, 90);
  EXPECT_EQ(shown.max, 90 + (300 - fh / 2 - 2 * fh));
}

TEST(WaterfallDrawerTest, DetailStretchesRowsAndBelowOneCountsAsOne) {
  Fixture w;
  w.scans->add(0.5, a);
  w.scans->add(3.5, f);
  w.fall->setDetail(2);
  Shot p(w.fall.get(), 400, 300);
  int const fh = int(chart_draw_testing::chartFont()->getHeight());
  EXPECT_EQ(w.fall->buffer()->height(), (300 - 2 * fh) / 2);
  // Row 1 covers seconds 2 to 4: f; painted two pixels high.
  EXPECT_EQ(w.row(1), w.expected(f));
  Point const o = w.fall->pictureOrigin();
  EXPECT_EQ(p.at(o.x + 1, o.y + 2), w.row(1)[1] & 0xFFFFFF);
  EXPECT_EQ(p.at(o.x + 1, o.y + 3), w.row(1)[1] & 0xFFFFFF);
  for (int d : {0, -3}) {
    w.fall->setDetail(d);
    EXPECT_EQ(w.fall->detail(), 1);
    EXPECT_EQ(w.fall->buffer(), nullptr);
  }
  Shot q(w.fall.get(), 400, 300);
  EXPECT_EQ(w.fall->buffer()->height(), 300 - 2 * fh);
}

TEST(WaterfallDrawerTest, BackgroundOnlyWithoutUnitsOrData) {
  ref_ptr<TestWaterfall> fall = new TestWaterfall;
  Shot empty(fall.get(), 200, 100);
  EXPECT_EQ(empty.countNot(0xFFFFFF), 0);
  ref_ptr<Scans> scans = new Scans;
  fall->setData(scans);
  scans->addQuietly(1, a);
  Shot quiet(fall.get(), 200, 100);
  EXPECT_EQ(quiet.countNot(0xFFFFFF), 0);
  EXPECT_EQ(fall->buffer(), nullptr);
}

}  // namespace waterfall_test
