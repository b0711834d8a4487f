// Shared pieces of the chart drawer tests: a series over an array, a line chart with a fixed
// look in the pinned DejaVu font, and pixels of a drawing.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <cstring>
#include "DrawingTesting.h"

#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/chart/LineChartDrawer.h"

namespace chart_draw_testing {

// Samples in an array; find lands on the newest sample at or before x (the first when none is).
class ArraySeries final : public ChartData {
 public:
  explicit ArraySeries(std::vector<ChartSample> samples, string title = "series")
      : samples_(std::move(samples)), title_(title) {}
  string getTitle() override { return title_; }
  string getUnit() override { return ""; }
  void find(double x) override {
    auto it = std::upper_bound(samples_.begin(), samples_.end(), x,
                               [](double v, ChartSample const& s) { return v < s.x; });
    at_ = it == samples_.begin() ? 0 : unsigned(it - samples_.begin()) - 1;
  }
  ChartSample getNext() override { return at_ < samples_.size() ? samples_[at_++] : chartEnd; }
  void changedNow() { changedEvent()->fire(nullptr); }

 private:
  std::vector<ChartSample> samples_;
  string title_;
  unsigned at_ = 0;
};

inline ScaledFont* chartFont() {
  static ref_ptr<FontManager> fonts = new FontManager(drawing_testing::samplerFontFiles());
  static ref_ptr<ScaledFont> font = fonts->getScaledFont(fonts->getFace("DejaVu Sans", false, false), 12);
  return font;
}

// A line chart in white, black text and grey grid, with the DejaVu font (or the one given).
class TestLineChart final : public LineChartDrawer {
 public:
  explicit TestLineChart(ScaledFont* font = chartFont()) : LineChartDrawer(nullptr), font_(font) {}
  ChartLook look() override {
    ChartLook l;
    l.font = font_;
    l.background = 0xFFFFFF;
    l.text = 0x000000;
    l.grid = 0xC0C0C0;
    return l;
  }
  int fires = 0;

 private:
  ref_ptr<ScaledFont> font_;
};

// A drawing's pixels as 0xRRGGBB.
class Picture {
 public:
  Picture(Drawer* drawer, int width, int height) : width_(width), height_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = createCairo(surface_);
    drawer->render(cr, Point{width, height});
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  uint32_t at(int x, int y) const {
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t v;
    std::memcpy(&v, data + y * stride + x * 4, 4);
    return v & 0xFFFFFF;
  }
  // Pixels that are not the colour.
  int countNot(uint32_t color) const {
    int n = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x)
        n += at(x, y) != color;
    }
    return n;
  }
  cairo_surface_t* surface() const { return surface_; }

 private:
  int width_, height_;
  cairo_surface_t* surface_;
};

}  // namespace chart_draw_testing
