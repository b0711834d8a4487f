// The gradient (byte-wise interpolation, its table and the mapping through it) and the pixel
// buffer (white at creation, cairo's stride, refused sizes, row shifts).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "drawing/chart/Gradient.h"
#include "drawing/chart/PixelBuffer.h"
#include "runtime/tests/StdoutCapture.h"

namespace gradient_test {

TEST(SpectralBufferTest, OneStopMapsEverythingToItsColour) {
  // With a single stop, the span from first to last stop is zero, so every position, even the
  // extremes of double, must give that stop's colour.
  Gradient g;
  g.addStop(5, 0xFF123456);
  for (double v : {-DBL_MAX, -1.0, 5.0, 6.0, 1e9, DBL_MAX}) {
    EXPECT_EQ(g.map(v), 0xFF123456u) << v;
    EXPECT_EQ(g.colorAt(v), 0xFF123456u) << v;
  }
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(g.table()[i], 0xFF123456u);
}

TEST(SpectralBufferTest, ColoursInterpolateByteByByte) {
  Gradient g;
  g.addStop(0, 0xFF0000FF);
  g.addStop(100, 0x8000FF00);
  g.addStop(200, 0xFFFF0000);
  struct Case {
    double x;
    uint32_t color;
  };
  // Each byte e + trunc(f * (d - e)): falling bytes truncate towards the start colour.
  std::vector<Case> const cases = {{-5, 0xFF0000FF},  {0, 0xFF0000FF},   {50, 0xC0007F80},
                                   {100, 0x8000FF00}, {150, 0xBF7F8000}, {250, 0xFFFF0000}};
  // At 50, halfway between the first two stops, alpha is 255 + trunc(0.5 * (128 - 255)) = 255 - 63
  // = 0xC0.
  for (Case const& c : cases)
    EXPECT_EQ(g.colorAt(c.x), c.color) << c.x;
  // The table samples colorAt at 256 even steps; the mapping reads it.
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(g.table()[i], g.colorAt(i * 200.0 / 256)) << i;
  // Entries lie 200 / 256 apart, so 50 falls on index 64 and 199.999 truncates to 255.
  EXPECT_EQ(g.map(50), g.table()[64]);
  EXPECT_EQ(g.map(199.999), g.table()[255]);
  // Beyond the last stop the exact end colour is due: the last table entry samples 199.21875 and
  // falls just short of it.
  EXPECT_EQ(g.map(300), 0xFFFF0000u);
  EXPECT_EQ(g.map(-300), 0xFF0000FFu);
  // NaN compares false with both ends of the range, so it needs an answer of its own.
  EXPECT_EQ(g.map(NAN), Gradient::white);
  EXPECT_EQ(Gradient().map(1), Gradient::white);
}

std::vector<uint32_t> firstColumn(PixelBuffer* b) {
  std::vector<uint32_t> out;
  for (int y = 0; y < b->height(); ++y)
    out.push_back(b->at(0, y));
  return out;
}

TEST(SpectralBufferTest, PixelBufferRowsShift) {
  ref_ptr<PixelBuffer> b = new PixelBuffer(3, 5);
  ASSERT_TRUE(b->valid());
  EXPECT_EQ(b->stride(), cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, 3));
  EXPECT_EQ(b->at(2, 4), 0xFFFFFFFFu);
  // Rows point straight into the surface's memory, so pixels written through them need no copying.
  EXPECT_EQ(cairo_image_surface_get_data(b->surface()), reinterpret_cast<unsigned char*>(b->row(0)));
  struct Case {
    int n;
    std::vector<uint32_t> rows;
  };
  // Row y takes the content of row y + n where that row exists; the others keep their old content,
  // so 2 gives 2, 3, 4, 3, 4. Shifts of the full height or more change nothing, including the
  // smallest int, whose negation would overflow.
  std::vector<Case> const cases = {
      {2, {2, 3, 4, 3, 4}}, {-2, {0, 1, 0, 1, 2}}, {1, {1, 2, 3, 4, 4}}, {0, {0, 1, 2, 3, 4}},
      {5, {0, 1, 2, 3, 4}}, {-5, {0, 1, 2, 3, 4}}, {9, {0, 1, 2, 3, 4}}, {-2147483647 - 1, {0, 1, 2, 3, 4}}};
  for (Case const& c : cases) {
    // Each pixel holds its row number, refilled per case because the shifts work in place.
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 3; ++x)
        b->row(y)[x] = uint32_t(y);
    }
    b->shiftRows(c.n);
    EXPECT_EQ(firstColumn(b), c.rows) << c.n;
    EXPECT_EQ(b->at(2, 0), c.rows[0]) << c.n;
  }
}

TEST(SpectralBufferTest, SizesBeyondTheLimitsGiveAnEmptyBuffer) {
  struct Case {
    int width, height;
    bool valid;
  };
  // Both 20000 sides pass the per-side limit, yet the pair is refused.
  std::vector<Case> const cases = {{1, 1, true},          {0, 10, false},         {10, -1, false},
                                   {32768, 1, false},     {32767, 1, true},       {32768, 32768, false},
                                   {20000, 20000, false}, {-65536, -65536, false}};
  for (Case const& c : cases) {
    stdout_capture::begin();
    ref_ptr<PixelBuffer> b = new PixelBuffer(c.width, c.height);
    stdout_capture::end();
    EXPECT_EQ(b->valid(), c.valid) << c.width << "x" << c.height;
    EXPECT_EQ(b->surface() != nullptr, c.valid);
    if (!c.valid) {
      EXPECT_EQ(b->width(), 0);
      // Calls on an empty buffer must return without touching pixels.
      b->shiftRows(1);
      b->fill(0);
    }
  }
}

}  // namespace gradient_test
