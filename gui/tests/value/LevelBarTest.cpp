// The level bar on the headless display: its fill read from pixels (64-bit widths, a level over
// the maximum, a maximum of 0), and that only a user changes fire the change event (a level bar
// has none).
#include <gtest/gtest.h>

#include <cstdint>

#include "ControlBench.h"
#include "gui/value/LevelBar.h"
#include "gui/window/WindowEvents.h"

namespace {

namespace hl = platform::headless;

class LevelBarTest : public guitest::ControlTest {
 protected:
  // The number of highlight-coloured pixels in the bar's middle row.
  static int highlighted(IWindow* window) {
    Rect r = window->getClientRect();
    int count = 0;
    for (int x = r.left; x < r.right; ++x) {
      if ((hl::pixel(window->getHandle(), x, r.height() / 2) & 0xFFFFFF) == Color(COLOR_HIGHLIGHT).colorRef())
        ++count;
    }
    return count;
  }
};

TEST(LevelFillWidth, Cases) {
  struct Case {
    uint32_t level;
    uint32_t maximum;
    int width;
    int fill;
  };
  Case const cases[] = {
      {25, 100, 200, 50},
      {0, 100, 200, 0},
      {100, 100, 200, 200},
      {101, 100, 200, 200},  // above the maximum: the whole bar, never past it
      {0xFFFFFFFF, 100, 200, 200},
      {7, 0, 200, 0},  // no maximum: nothing rather than a division by zero
      {0, 0, 200, 0},
      // Byte counts: 3e9 x 200 does not fit 32 bits.
      {3000000000u, 4000000000u, 200, 150},
      {0xFFFFFFFE, 0xFFFFFFFF, 1000, 999},
      {1, 3, 200, 66},
      {50, 100, 0, 0},
      {50, 100, -5, 0},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(levelFillWidth(c.level, c.maximum, c.width), c.fill)
        << c.level << " of " << c.maximum << " over " << c.width;
  }
}

TEST_F(LevelBarTest, PaintsTheFillInTheHighlightColour) {
  struct Case {
    uint32_t maximum;
    uint32_t level;
    int highlighted;  // the frame's left pixel is shadow, so one less than the fill
  };
  Case const cases[] = {
      {100, 25, 49},   {100, 0, 0},
      {100, 250, 198},  // the whole width less the two frame pixels
      {0, 25, 0},      {4000000000u, 3000000000u, 149},
  };
  for (Case const& c : cases) {
    ref_ptr<LevelBar> bar = createLevelBar(frame->window, c.maximum);
    ASSERT_TRUE(bar);
    place(bar->getWindow(), Rect(10, 10, 210, 22));
    uint32_t level = c.level;
    bar->setValue(&level);
    settle();
    EXPECT_EQ(highlighted(bar->getWindow()), c.highlighted) << c.level << " of " << c.maximum;
    uint32_t back = 0;
    bar->getValue(&back);
    EXPECT_EQ(back, c.level);
    bar->getWindow()->destroy();
  }
}

TEST_F(LevelBarTest, SizeAndEvents) {
  ref_ptr<LevelBar> bar = createLevelBar(frame->window, 10);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->getPreferredSize(0, 0), (Point{100, 20}));
  EXPECT_EQ(bar->getPreferredSize(300, 0), (Point{300, 20}));
  EXPECT_EQ(bar->getInterface(iid::window), static_cast<IWindow*>(bar->getWindow()));
  int fired = 0;
  struct Counter : RefCountedAs<EventListener> {
    int* count;
    explicit Counter(int* c) : count(c) {}
    void onEvent(IEvent*) override { ++*count; }
  };
  ref_ptr<Subscription> s = subscribe(bar->changeEvent(), new Counter(&fired));
  uint32_t level = 5;
  bar->setValue(&level);
  place(bar->getWindow(), Rect(0, 0, 100, 20));
  Point p = bar->getWindow()->clientToScreen(Point{50, 10});
  hl::click(p.x, p.y);
  settle();
  EXPECT_EQ(fired, 0);
  bar->setEnabled(false);
  EXPECT_FALSE(bar->isEnabled());
}

}  // namespace
