// The density picture: a grid binned into the picture checked against a Python histogram, the
// time window handed to the data and the picture recomputed when it or the data change, a grid
// that fits kept cell for cell, and the background only for an empty frequency range or grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ChartDrawTesting.h"
#include "ChartTesting.h"
#include "SpectralTesting.h"
#include "drawing/chart/DensityDrawer.h"

namespace density_test {

using spectral_testing::Density;
using Shot = chart_draw_testing::Picture;

class TestDensity final : public DensityDrawer {
 public:
  TestDensity() : DensityDrawer(nullptr) {}
  ChartLook look() override {
    ChartLook l;
    l.font = chart_draw_testing::chartFont();
    return l;
  }
  void onChange() override { ++changes; }
  int changes = 0;
};

Gradient percent() {
  Gradient g;
  g.addStop(0, 0xFF000000);
  g.addStop(100, 0xFF00FF00);
  return g;
}

void fillGrid(Density* d, uint32_t cols, uint32_t rows) {
  d->columns = cols;
  d->rows = rows;
  d->grid.assign(size_t(cols) * rows, 0);
  for (uint32_t i = 0; i < rows; ++i) {
    for (uint32_t j = 0; j < cols; ++j)
      d->grid[size_t(i) * cols + j] = (i * 7 + j * 13) % 5;
  }
}

TEST(DensityDrawerTest, GridBinnedIntoThePictureAsAHistogram) {
  ref_ptr<Density> data = new Density;
  data->frequencies = ChartRange{0, 2000};
  data->scans = 4;
  fillGrid(data, 2000, 500);
  ref_ptr<TestDensity> density = new TestDensity;
  density->setData(data);
  density->setGradient(percent());
  density->setView(10, 20);
  Shot p(density.get(), 400, 300);
  PixelBuffer* buffer = density->buffer();
  ASSERT_NE(buffer, nullptr);
  // Smaller than the grid both ways: cells meet in pixels.
  ASSERT_LT(buffer->width(), 2000);
  ASSERT_LT(buffer->height(), 500);
  EXPECT_EQ(data->window, (ChartRange{10, 20}));
  std::ostringstream request;
  request << "2000 500 " << buffer->width() << " " << buffer->height() << " 4";
  std::vector<std::string> lines = chart_testing::askScript("density_bins.py", {request.str()});
  ASSERT_EQ(int(lines.size()), buffer->height()) << "python3 must run";
  Gradient g = percent();
  int mismatches = 0;
  for (int y = 0; y < buffer->height(); ++y) {
    std::istringstream in(lines[y]);
    for (int x = 0; x < buffer->width(); ++x) {
      double v = 0;
      in >> v;
      mismatches += buffer->at(x, y) != g.map(v);
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The picture fills the plot, stretched by nearest neighbours (but where the grid crosses it).
  Rect const plot = density->plot();
  int const pw = plot.right - plot.left, ph = plot.bottom - plot.top;
  int same = 0, total = 0;
  for (int y = 0; y < ph; y += 3) {
    for (int x = 0; x < pw; x += 3) {
      ++total;
      same += p.at(plot.left + x, plot.top + y) ==
              (buffer->at(x * buffer->width() / pw, y * buffer->height() / ph) & 0xFFFFFF);
    }
  }
  EXPECT_GT(same, total * 9 / 10);
}

TEST(DensityDrawerTest, SmallGridKeptCellForCellAndRecomputed) {
  ref_ptr<Density> data = new Density;
  data->frequencies = ChartRange{100, 200};
  data->scans = 10;
  data->columns = 3;
  data->rows = 2;
  data->grid = {0, 5, 10, 1, 2, 3};
  ref_ptr<TestDensity> density = new TestDensity;
  density->setData(data);
  density->setGradient(percent());
  { Shot p(density.get(), 400, 300); }
  PixelBuffer* buffer = density->buffer();
  ASSERT_EQ(buffer->width(), 3);
  ASSERT_EQ(buffer->height(), 2);
  Gradient g = percent();
  EXPECT_EQ(buffer->at(0, 0), g.map(0));
  EXPECT_EQ(buffer->at(1, 0), g.map(50));
  EXPECT_EQ(buffer->at(2, 0), g.map(100));
  EXPECT_EQ(buffer->at(2, 1), g.map(30));
  // New data and a new window recompute the picture at once.
  data->grid = {10, 10, 10, 10, 10, 10};
  int const windows = data->windows, changes = density->changes;
  data->fire();
  EXPECT_EQ(buffer->at(0, 1), g.map(100));
  EXPECT_EQ(data->windows, windows + 1);
  density->setView(5, 6);
  EXPECT_EQ(data->window, (ChartRange{5, 6}));
  EXPECT_EQ(density->changes, changes + 2);
  // No scans counted: every percentage is 0.
  data->scans = 0;
  data->fire();
  EXPECT_EQ(buffer->at(2, 0), g.map(0));
}

TEST(DensityDrawerTest, BackgroundOnlyWithoutFrequenciesOrGrid) {
  struct Case {
    char const* name;
    ChartRange frequencies;
    uint32_t cols, rows;
  };
  std::vector<Case> const cases = {{"no scan yet", {DBL_MAX, -DBL_MAX}, 3, 2},
                                   {"an empty frequency range", {5, 5}, 3, 2},
                                   {"no columns", {0, 10}, 0, 2},
                                   {"no rows", {0, 10}, 3, 0}};
  for (Case const& c : cases) {
    ref_ptr<Density> data = new Density;
    data->frequencies = c.frequencies;
    data->scans = 1;
    fillGrid(data, c.cols, c.rows);
    ref_ptr<TestDensity> density = new TestDensity;
    density->setData(data);
    density->setGradient(percent());
    Shot p(density.get(), 300, 200);
    EXPECT_EQ(p.countNot(0xFFFFFF), 0) << c.name;
    EXPECT_EQ(density->buffer(), nullptr) << c.name;
  }
}

}  // namespace density_test
