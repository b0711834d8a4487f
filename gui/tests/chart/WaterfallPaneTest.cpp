// The waterfall pane over synthetic scans: it follows new data at the bottom, a wheel notch up
// stops that and scrolling back to the bottom resumes it; data that fit show no scroll bar;
// scroll-bar codes; the value under the pointer fires the hover event only when it changes; the
// density pane's minimum size and swallowed clicks.
#include <gtest/gtest.h>

#include <vector>

#include "BarsBench.h"
#include "ControlBench.h"
#include "drawing/tests/ChartDrawTesting.h"
#include "drawing/tests/SpectralTesting.h"
#include "gui/chart/WaterfallPane.h"
#include "platform/WinInput.h"

namespace waterfall_pane_test {

using spectral_testing::Scans;

// Feeds a waterfall pane one scan per second and compares its scroll state with the time range its
// drawer shows. A test calls make once, then repaint, and only then reads the view; later scans
// are added through scans_, which the drawer shares, and need another repaint before the range is
// checked. Scrolling goes in as window messages, whose effect on position and follow is read
// straight after sending.
class WaterfallPaneTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    guitest::ControlTest::SetUp();
    look_.font = chart_draw_testing::chartFont();
    scans_ = new Scans;
  }
  // The pane goes before the base fixture takes down its own state, which the pane's window was
  // created under.
  void TearDown() override {
    pane_ = nullptr;
    guitest::ControlTest::TearDown();
  }
  // Both ends are included, so make(1000, 2000) adds 1001 scans, each holding its own time as all
  // four values. The returned pointer is borrowed; pane_ keeps the pane alive.
  WaterfallPane* make(double from, double to) {
    for (double t = from; t <= to; t += 1)
      scans_->addQuietly(t, {t, t, t, t});
    pane_ = new WaterfallPane(nullptr, frame->window);
    pane_->drawer()->fixedLook = &look_;
    pane_->drawer()->setData(scans_);
    Gradient g;
    g.addStop(0, 0xFF000000);
    g.addStop(5000, 0xFFFFFFFF);
    pane_->drawer()->setGradient(g);
    // One notification for the whole batch, sent once the drawer has its look, data and gradient.
    scans_->fire();
    place(pane_->getWindow(), Rect(0, 0, 380, 280));
    return pane_;
  }
  // Invalidating first matters: update paints only when something is pending, and the tests need
  // the paint done before they read the view.
  void repaint() {
    pane_->getWindow()->invalidate(false);
    pane_->getWindow()->update();
  }
  // 280 is the pane height set in make; the two must change together.
  ChartRange visible() { return pane_->drawer()->getShownTimeRange(280); }
  int barMax() {
    int lo = 0, hi = 0;
    GetScrollRange(pane_->getHandle(), SB_VERT, &lo, &hi);
    return hi;
  }

  // The drawer holds a plain pointer to this look, so it must outlive the pane; being declared
  // before pane_, it is destroyed after it.
  ChartLook look_;
  ref_ptr<Scans> scans_;
  ref_ptr<WaterfallPane> pane_;
};

TEST_F(WaterfallPaneTest, FollowsStopsAndResumes) {
  make(1000, 2000);
  repaint();
  EXPECT_TRUE(pane_->follow());
  EXPECT_GE(visible().max, 2000);
  EXPECT_LT(visible().max, 2002);
  EXPECT_EQ(pane_->position(), pane_->maximum() - pane_->page());
  // A native scroll range includes its upper end, so rows 0 to maximum - 1 give maximum rows.
  EXPECT_EQ(barMax(), pane_->maximum() - 1);
  // New data at the bottom: the view moves with it.
  for (double t = 2001; t <= 2030; t += 1)
    scans_->add(t, {t, t, t, t});
  repaint();
  EXPECT_TRUE(pane_->follow());
  EXPECT_GE(visible().max, 2030);
  // A wheel notch up scrolls 20 rows back and stops following.
  int const bottom = pane_->position();
  double const origin = pane_->drawer()->origin();
  // The wheel delta sits in the high word; 120 is one notch, and a positive value scrolls up.
  pane_->getWindow()->sendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(pane_->position(), bottom - 20);
  EXPECT_FALSE(pane_->follow());
  EXPECT_EQ(pane_->drawer()->origin(), origin - 20);
  repaint();
  for (double t = 2031; t <= 2060; t += 1)
    scans_->add(t, {t, t, t, t});
  repaint();
  EXPECT_FALSE(pane_->follow());
  // Thirty more scans arrived, but the origin is still the one the wheel left, so the reader's
  // view does not slide.
  EXPECT_EQ(pane_->drawer()->origin(), origin - 20);
  // Back to the bottom: following again.
  pane_->getWindow()->sendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_TRUE(pane_->follow());
  repaint();
  EXPECT_GE(visible().max, 2060);
  for (double t = 2061; t <= 2070; t += 1)
    scans_->add(t, {t, t, t, t});
  repaint();
  EXPECT_TRUE(pane_->follow());
  EXPECT_GE(visible().max, 2070);
}

TEST_F(WaterfallPaneTest, CalendarTimesStartAtTheData) {
  make(1700000000, 1700001000);
  repaint();
  EXPECT_TRUE(pane_->follow());
  EXPECT_GE(visible().max, 1700001000);
  EXPECT_LT(visible().min, 1700001000);
  // The view begins after the first scan because 1001 scans do not fit in the pane and it shows
  // the end.
  EXPECT_GT(visible().min, 1700000000);
}

TEST_F(WaterfallPaneTest, ScrollCodes) {
  make(1000, 3000);
  repaint();
  int const last = pane_->maximum() - pane_->page();
  struct Case {
    WORD code;
    int position;
  };
  // The cases form a chain, each starting where the previous one ended, so their order matters: a
  // line down from 0 gives 40, a line up returns to 0, and a page moves by 280. SB_ENDSCROLL moves
  // nothing.
  std::vector<Case> const cases = {{SB_TOP, 0},
                                   {SB_LINEDOWN, 40},
                                   {SB_LINEUP, 0},
                                   {SB_PAGEDOWN, 280},
                                   {SB_BOTTOM, last},
                                   {SB_PAGEUP, last - 280},
                                   {SB_ENDSCROLL, last - 280}};
  for (Case const& c : cases) {
    pane_->getWindow()->sendMessage(WM_VSCROLL, MAKEWPARAM(c.code, 0), 0);
    EXPECT_EQ(pane_->position(), c.position) << c.code;
  }
  // The chain ends one page above the bottom, so following stays off.
  EXPECT_FALSE(pane_->follow());
}

TEST_F(WaterfallPaneTest, DataThatFitShowNoScrollBar) {
  make(1000, 1100);
  repaint();
  EXPECT_TRUE(pane_->follow());
  EXPECT_LE(pane_->maximum(), pane_->page());
  // The native range stays at 0 instead of maximum - 1 when everything fits on one page.
  EXPECT_EQ(barMax(), 0);
  ChartRange const v = visible();
  EXPECT_LE(v.min, 1000);
  EXPECT_GE(v.max, 1100);
}

TEST_F(WaterfallPaneTest, HoverFiresWhenTheValueUnderThePointerChanges) {
  make(1000, 2000);
  repaint();
  int hovers = 0;
  pane_->hoverEvent()->addListener(new guitest::FunctionListener([&](IEvent*) { ++hovers; }));
  Point const o = pane_->drawer()->pictureOrigin();
  pane_->getWindow()->sendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(o.x + 10, o.y + 10));
  EXPECT_EQ(hovers, 1);
  EXPECT_EQ(pane_->hovered(), pane_->drawer()->pointAt(o.x + 10, o.y + 10));
  // Rules out that the pane and pointAt agree merely because both found nothing, which would be
  // {0, 0}.
  EXPECT_NE(pane_->hovered().time, 0);
  pane_->getWindow()->sendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(o.x + 10, o.y + 10));
  EXPECT_EQ(hovers, 1);
  // The point (1, 1) lies outside the picture; losing the value counts as a change, so the event
  // fires a second time.
  pane_->getWindow()->sendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(hovers, 2);
  EXPECT_EQ(pane_->hovered(), (WaterfallDrawer::FrequencyTime{0, 0}));
}

// make is not called here, so the size and focus are checked on a pane without data.
TEST_F(WaterfallPaneTest, DensityPaneSizeAndClicks) {
  ref_ptr<DensityPane> density = new DensityPane(nullptr, frame->window);
  EXPECT_EQ(density->getPreferredSize(0, 0), (Point{100, 100}));
  density->getWindow()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), density->getHandle());
}

}  // namespace waterfall_pane_test
