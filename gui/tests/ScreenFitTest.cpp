// Screen fitting: the rectangle arithmetic as a table, the monitor clamp on two monitors, a
// top-level window kept between its smallest and largest size, and window size conversions.
#include <gtest/gtest.h>

#include "GuiBench.h"
#include "gui/window/ScreenFit.h"

namespace {

// Checks window placement from plain arithmetic up to real windows. The first two tests run tables
// of rectangles through free functions that change the rectangle in place, so each case works on a
// copy. The later ones create windows and read back their rectangles, track sizes and client
// sizes. The monitors come from an override in the fixture, so expected numbers rest on that
// layout and must change with it.
struct FitCase {
  const char* what;
  Rect r;
  Point minimum;
  Rect bounds;
  Rect expected;
};

TEST(ScreenFit, RectanglesAreGrownMovedOrNarrowedIntoTheirBounds) {
  const Rect screen(0, 0, 1000, 800);
  // An overshoot is first taken from the room on the near side: 900 to 1050 passes 1000 by 50 and
  // moves to 850 to 1000. With 100 to 1300 the overshoot of 300 exceeds the room of 100, so the
  // left edge stops at 0 and the width shrinks to 1000, or to the minimum of 1100 when that is
  // larger.
  const FitCase cases[] = {
      {"inside stays", Rect(10, 10, 110, 110), Point{50, 50}, screen, Rect(10, 10, 110, 110)},
      {"grown to the minimum", Rect(10, 10, 20, 20), Point{50, 40}, screen, Rect(10, 10, 60, 50)},
      {"overshoot within the room on the left: moved", Rect(900, 0, 1050, 100), Point{}, screen,
       Rect(850, 0, 1000, 100)},
      {"overshoot exactly the room: moved", Rect(50, 0, 1050, 100), Point{}, screen, Rect(0, 0, 1000, 100)},
      {"wider than the bounds: narrowed to them", Rect(100, 0, 1300, 100), Point{200, 0}, screen,
       Rect(0, 0, 1000, 100)},
      {"minimum wider than the bounds wins", Rect(100, 0, 1300, 100), Point{1100, 0}, screen,
       Rect(0, 0, 1100, 100)},
      {"bottom edge the same way", Rect(0, 750, 100, 850), Point{}, screen, Rect(0, 700, 100, 800)},
      {"never left of or above the origin", Rect(-30, -20, 70, 80), Point{}, screen, Rect(0, 0, 100, 100)},
      {"bounds away from the origin", Rect(1900, 0, 2100, 50), Point{}, Rect(1000, 0, 2000, 800),
       Rect(1800, 0, 2000, 50)},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rect r = c.r;
    fitRectOnScreen(r, c.minimum, c.bounds);
    EXPECT_EQ(r, c.expected);
  }
}

class TwoMonitorTest : public guitest::GuiTest {
 protected:
  // The second rectangle of each monitor leaves out a band: 30 pixels at the top of the first, 24
  // at the bottom of the second.
  std::vector<platform::Monitor> monitors() const override {
    return {platform::Monitor{{0, 0, 1024, 768}, {0, 30, 1024, 768}, true},
            platform::Monitor{{1024, 0, 2304, 1024}, {1024, 0, 2304, 1000}, false}};
  }
};

TEST_F(TwoMonitorTest, ClampingKeepsARectangleOnTheMonitorNearestItsCorner) {
  // Only the position changes here, not the size: 2250 to 2350 passes 2304 by 46 and starts at
  // 2204, and a width of 1400 is kept although it runs past the edge. The margin counts as part of
  // the overhang, so a right edge of 1020 with margin 8 moves back by 4 to 1016.
  struct {
    const char* what;
    Rect r;
    int margin;
    Rect expected;
  } cases[] = {
      {"on the first, under the top band", Rect(10, 0, 110, 100), 0, Rect(10, 0, 110, 100)},
      {"overhangs the first's bottom", Rect(10, 700, 110, 800), 0, Rect(10, 668, 110, 768)},
      {"corner on the second, overhangs its right", Rect(2250, 10, 2350, 110), 0, Rect(2204, 10, 2304, 110)},
      {"wider than the second's work area keeps its width", Rect(1100, 0, 2500, 100), 0,
       Rect(1024, 0, 2424, 100)},
      {"margin", Rect(1000, 10, 1020, 20), 8, Rect(996, 10, 1016, 20)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Rect r = c.r;
    clampToMonitor(r, c.margin);
    EXPECT_EQ(r, c.expected);
  }
}

TEST_F(TwoMonitorTest, FitToScreenKeepsTheTopLevelWindowBetweenItsSizesAndOnItsMonitor) {
  guitest::TestWidget* top = widget("top");
  top->topLevel = true;
  top->smallest = Point{200, 100};
  top->largest = Point{600, 400};
  ASSERT_TRUE(top->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  guitest::TestWidget* child = widget("child");
  ASSERT_TRUE(child->createCanvas(top));
  // The width of 900 is first cut to the largest, 600, giving 2000 to 2600; that passes 2304 by
  // 296, so the left edge becomes 1704. The height of 100 already equals the smallest and ends
  // exactly at 1000.
  ASSERT_TRUE(top->window->setRect(nullptr, Rect(2000, 900, 2900, 1000), 0));
  child->window->fitToScreen();  // from a child: its top-level ancestor is fitted
  EXPECT_EQ(top->window->getRect(), Rect(1704, 900, 2304, 1000));
  // Asked for its track sizes, a top-level window answers its own limits.
  MINMAXINFO info{};
  // One value lies below the smallest width and the other above the largest height, so both limits
  // are seen to act on the minimum.
  info.ptMinTrackSize = POINT{50, 500};
  top->window->sendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 200);
  EXPECT_EQ(info.ptMinTrackSize.y, 400);
}

class WindowSizeTest : public guitest::GuiTest {};

TEST_F(WindowSizeTest, ClientAndWindowSizesConvertThroughTheFrameAndStayBounded) {
  guitest::TestWidget* framed = widget("framed");
  ASSERT_TRUE(framed->createCanvas(nullptr, WS_OVERLAPPEDWINDOW | WS_VSCROLL));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW | WS_VSCROLL, FALSE, 0);
  // AdjustWindowRectEx leaves the scroll bar out even when the style has one, so its width is
  // added by hand.
  Point border{frame.right - frame.left + GetSystemMetrics(SM_CXVSCROLL), frame.bottom - frame.top};
  EXPECT_EQ(framed->window->clientToWindowSize(Point{100, 50}), (Point{100 + border.x, 50 + border.y}));
  // The cap of 0x4000 holds for the finished window width, with no border on top, and a negative
  // height counts as 0.
  EXPECT_EQ(framed->window->clientToWindowSize(Point{20000, -5}), (Point{0x4000, border.y}));
  EXPECT_EQ(framed->window->windowToClientSize(Point{100 + border.x, 50 + border.y}), (Point{100, 50}));
  EXPECT_EQ(framed->window->windowToClientSize(Point{1, 1}), (Point{0, 0}));
}

TEST_F(WindowSizeTest, AnEmptyScrollRangeKeepsADisabledBarUnlessHidingIsAllowed) {
  guitest::TestWidget* w = widget("w");
  ASSERT_TRUE(w->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_VSCROLL));
  ASSERT_TRUE(w->window->setRect(nullptr, Rect(0, 0, 100, 100), 0));
  w->window->setVScrollRange(0, 500, true);
  w->window->setVScrollPage(50, true);
  EXPECT_EQ(w->window->getClientRect().width(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  // The range -1 to -1 is the empty one; the last argument decides whether the bar may go and give
  // its width back to the client area.
  w->window->setVScrollRange(-1, -1, false);
  EXPECT_EQ(w->window->getClientRect().width(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  w->window->setVScrollRange(-1, -1, true);
  EXPECT_EQ(w->window->getClientRect().width(), 100);
}

}  // namespace
