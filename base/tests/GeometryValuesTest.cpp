// The shared value types Color, Point and Rect: their edge cases in one table each.
#include <gtest/gtest.h>

#include "base/Color.h"
#include "base/Point.h"
#include "base/Rect.h"

namespace {

// Checks value types through tables whose rows pair inputs with expected results, then through
// single checks that fit no row. Rows are independent, and the EXPECT macros let a loop go on
// after a failed row. The checks that end the rectangle test form a chain on one r instead: each
// mutation starts from the result of the one before, so their order matters.
TEST(GeometryValues, ColorScalingRoundsAndSaturates) {
  struct {
    Color in;
    int percent;
    Color out;
  } cases[] = {
      {Color::rgb(200, 100, 0), 0, Color::rgb(0, 0, 0)},
      {Color::rgb(200, 100, 0), 200, Color::rgb(255, 200, 0)},
      {Color::rgb(10, 20, 30), 100, Color::rgb(10, 20, 30)},
      {Color::rgb(11, 21, 255), 50, Color::rgb(6, 11, 128)},  // halves round up
      {Color::rgb(100, 200, 250), 130, Color::rgb(130, 255, 255)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(c.in.scaled(c.percent), c.out);
  }
  EXPECT_EQ(Color::rgb(1, 2, 3).colorRef(), 0x030201u);
  EXPECT_EQ(Color(COLOR_WINDOW).colorRef(), GetSysColor(COLOR_WINDOW));
}

TEST(GeometryValues, PointsReadSignedMousePositionsAndOrderByRows) {
  struct {
    // The low 16 bits are x and the next 16 are y, each read as signed: 0xFFFF0005 gives x = 5 and
    // y = 0xFFFF = -1.
    intptr_t lParam;
    Point p;
  } cases[] = {
      {intptr_t(0xFFFF0005), Point{5, -1}},
      {intptr_t(0x7FFF8000), Point{-32768, 32767}},
      {intptr_t(0x00020001), Point{1, 2}},
      {intptr_t(0x12345FFFF0003), Point{3, -1}},  // bits above the low 32 are not part of it
  };
  for (auto const& c : cases)
    EXPECT_EQ(Point::fromLParam(c.lParam), c.p) << std::hex << c.lParam;
  EXPECT_EQ(Point::signExtend16(0x8000), -32768);
  EXPECT_EQ(Point::signExtend16(0x7FFF), 32767);
  EXPECT_EQ((Point{1, 9}.max(Point{4, 2})), (Point{4, 9}));
  EXPECT_EQ((Point{1, 9}.max(0, 10)), (Point{1, 10}));
  EXPECT_EQ((Point{1, 9}.min(Point{4, 2})), (Point{1, 2}));
  EXPECT_TRUE((Point{9, 1} < Point{0, 2}));  // the row comes first
  EXPECT_TRUE((Point{1, 2} < Point{3, 2}));
  EXPECT_FALSE((Point{3, 2} < Point{3, 2}));
}

TEST(GeometryValues, RectanglesIntersectUniteScaleAndHitTestAtTheirEdges) {
  struct {
    const char* what;
    // Right and bottom edges are exclusive, so rectangles that only touch have no common area and
    // give Rect(). A rectangle without width or height is left out of the union even where its
    // other side is long: -5..30 at height 0 adds nothing.
    Rect a, b, intersection, unionOf;
  } cases[] = {
      {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), Rect(5, 5, 10, 10), Rect(0, 0, 20, 20)},
      {"touching at an edge", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(), Rect(0, 0, 20, 10)},
      {"an empty one does not stretch the union", Rect(50, 50, 50, 60), Rect(0, 0, 10, 10), Rect(),
       Rect(0, 0, 10, 10)},
      {"the other empty", Rect(0, 0, 10, 10), Rect(-5, 3, 30, 3), Rect(), Rect(0, 0, 10, 10)},
      {"apart", Rect(0, 0, 5, 5), Rect(8, 8, 9, 9), Rect(), Rect(0, 0, 9, 9)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rect::intersection(c.a, c.b), c.intersection);
    EXPECT_EQ(Rect::unionOf(c.a, c.b), c.unionOf);
  }
  Rect r(Point{2, 3}, Point{10, 20});
  EXPECT_EQ(r, Rect(2, 3, 12, 23));
  EXPECT_EQ(r.size(), (Point{10, 20}));
  EXPECT_EQ(Rect::fromSize(Point{4, 5}), Rect(0, 0, 4, 5));
  EXPECT_TRUE(r.contains(Point{2, 3}));
  EXPECT_TRUE(r.contains(Point{11, 22}));
  EXPECT_FALSE(r.contains(Point{12, 5}));  // right edge
  EXPECT_FALSE(r.contains(Point{5, 23}));  // bottom edge
  r.offset(-2, 1);
  EXPECT_EQ(r, Rect(0, 4, 10, 24));
  // The argument is four margins, not a position: left 0-1, top 4-2, right 10+3, bottom 24+4. The
  // shrink below takes the same margins off again.
  r.grow(Rect(1, 2, 3, 4));
  EXPECT_EQ(r, Rect(-1, 2, 13, 28));
  r.shrink(Rect(1, 2, 3, 4));
  EXPECT_EQ(r, Rect(0, 4, 10, 24));
  EXPECT_EQ(r.scaled(Point{2, 3}), Rect(0, 12, 20, 72));
  RECT system = *r.asRECT();
  EXPECT_EQ(system.right, 10);
  EXPECT_EQ(Rect(system), r);
}

}  // namespace
