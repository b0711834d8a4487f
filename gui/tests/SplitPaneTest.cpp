// The split pane: where the children and the divider go, dragging the divider (clamped to 5 and
// 95 percent, ignored while locked or before the pane has a size), and the saved ratio with the
// children's states, a damaged ratio brought back into range.
#include <gtest/gtest.h>

#include "GuiBench.h"
#include "gui/layout/SplitPane.h"
#include "gui/window/Persistent.h"

namespace {

// A child that saves one number and records what it was given.
class StatefulChild : public guitest::TestWidget, public IPersistent {
 public:
  StatefulChild() : TestWidget("stateful") {}
  // A message without the value gives 0, which lets a test tell an empty state that was loaded
  // from one that was skipped.
  void load(OldMessage const& message) override {
    ++loads;
    value = message.getU32("value", 0);
  }
  void save(OldMessage& message) override { message.setU32("value", value); }
  uint32_t value = 0;
  int loads = 0;
  ref_ptr<PersistentDependence> registration;
};

class SplitPaneTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    host_ = widget("host");
    ASSERT_TRUE(host_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    host_->window->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    pane_ = createSplitPane(host_->window);
    ASSERT_TRUE(pane_);
  }
  // Children take their sides in the order they are created: the first before the divider, the
  // second after it.
  guitest::TestWidget* child(const char* name) {
    guitest::TestWidget* w = widget(name);
    w->createCanvas(pane_);
    return w;
  }
  void place(Rect const& r) { pane_->getWindow()->setRect(nullptr, r, 0); }
  // The message goes straight to the pane's window in client coordinates, so it arrives whoever
  // has the capture. No button flags are sent; the pane has to remember by itself that a drag is
  // on.
  void mouse(UINT msg, int x, int y) {
    SendMessageW(pane_->getWindow()->getHandle(), msg, 0, MAKELPARAM(x, y));
  }

  guitest::TestWidget* host_ = nullptr;
  ref_ptr<SplitPane> pane_;
};

TEST_F(SplitPaneTest, ChildrenSitEachSideOfAThreePixelDivider) {
  guitest::TestWidget* a = child("a");
  guitest::TestWidget* b = child("b");
  guitest::TestWidget* third = child("third");
  third->window->setRect(nullptr, Rect(1, 1, 5, 5), 0);
  // The divider starts 2 pixels before the split point: 300 * 0.7 is 210, so it covers 208 to 211,
  // and 200 * 0.5 gives 98 to 101.
  struct Case {
    bool sideBySide;
    double ratio;
    Rect a, divider, b;
  } cases[] = {
      {false, 0.5, {0, 0, 200, 148}, {0, 148, 200, 151}, {0, 151, 200, 300}},
      {true, 0.5, {0, 0, 98, 300}, {98, 0, 101, 300}, {101, 0, 200, 300}},
      {false, 0.7, {0, 0, 200, 208}, {0, 208, 200, 211}, {0, 211, 200, 300}},
  };
  for (const Case& c : cases) {
    pane_->setSplit(c.sideBySide, c.ratio);
    place(Rect(0, 0, 200, 300));
    // The pane's rectangle is the same in every case, so the layout is asked for outright and does
    // not hang on a change of size.
    pane_->layout();
    EXPECT_EQ(a->window->getRect(), c.a) << c.sideBySide << " " << c.ratio;
    EXPECT_EQ(pane_->dividerRect(), c.divider) << c.sideBySide << " " << c.ratio;
    EXPECT_EQ(b->window->getRect(), c.b) << c.sideBySide << " " << c.ratio;
  }
  EXPECT_EQ(third->window->getRect(), Rect(1, 1, 5, 5)) << "a third child is never placed";
  // Along the split the two children and the divider add up, 50 + 3 + 50; across it 50 is enough.
  EXPECT_EQ(pane_->getPreferredSize(0, 0), (Point{50, 103}));
  pane_->setSplit(true, 0.5);
  EXPECT_EQ(pane_->getPreferredSize(0, 0), (Point{103, 50}));
  EXPECT_EQ(pane_->getPreferredSize(400, 500), (Point{400, 500}));

  b->window->destroy();
  a->window->setRect(nullptr, Rect(3, 3, 9, 9), 0);
  place(Rect(0, 0, 100, 100));
  EXPECT_EQ(a->window->getRect(), Rect(3, 3, 9, 9)) << "one child alone is not laid out";
}

TEST_F(SplitPaneTest, DraggingTheDividerStopsAtFiveAndNinetyFivePercent) {
  guitest::TestWidget* a = child("a");
  child("b");
  pane_->setSplit(false, 0.5);
  place(Rect(0, 0, 200, 300));
  mouse(WM_LBUTTONDOWN, 50, 10);
  mouse(WM_MOUSEMOVE, 50, 100);
  EXPECT_EQ(pane_->ratio(), 0.5) << "a press beside the divider starts no drag";
  mouse(WM_LBUTTONUP, 50, 10);

  mouse(WM_LBUTTONDOWN, 50, 149);
  EXPECT_EQ(GetCapture(), pane_->getWindow()->getHandle());
  // The ratio comes from the pointer's own position, 60 / 300 = 0.2, and not from the distance
  // moved since the press at 149. The first child then ends at 60 - 2 = 58.
  mouse(WM_MOUSEMOVE, 50, 60);
  EXPECT_DOUBLE_EQ(pane_->ratio(), 0.2);
  EXPECT_EQ(a->window->getRect(), Rect(0, 0, 200, 58)) << "laid out at once";
  mouse(WM_MOUSEMOVE, 50, 5000);
  EXPECT_DOUBLE_EQ(pane_->ratio(), 0.95);
  // The coordinate is packed into 16 bits and must be read back as signed, or -40 would count as a
  // huge value and end at 95 percent.
  mouse(WM_MOUSEMOVE, 50, -40);
  EXPECT_DOUBLE_EQ(pane_->ratio(), 0.05);
  mouse(WM_LBUTTONUP, 50, -40);
  EXPECT_EQ(GetCapture(), nullptr);
  mouse(WM_MOUSEMOVE, 50, 200);
  EXPECT_DOUBLE_EQ(pane_->ratio(), 0.05) << "the drag ended with the release";

  pane_->setLocked(true);
  // The lock holds off the mouse only: the ratio can still be set from code, which the check for
  // 0.5 below relies on.
  pane_->setSplit(false, 0.5);
  EXPECT_EQ(SendMessageW(pane_->getWindow()->getHandle(), WM_LBUTTONDOWN, 0, MAKELPARAM(50, 149)), 0);
  mouse(WM_MOUSEMOVE, 50, 60);
  EXPECT_EQ(pane_->ratio(), 0.5) << "a locked pane ignores the mouse";
  EXPECT_EQ(GetCapture(), nullptr);

  pane_->setLocked(false);
  place(Rect(0, 0, 200, 0));
  // With no height the split point is 0 and the divider would lie from -2 to 1, so this press aims
  // at it. A ratio taken from a height of 0 would be a division by zero.
  mouse(WM_LBUTTONDOWN, 50, -1);
  mouse(WM_MOUSEMOVE, 50, 60);
  EXPECT_EQ(pane_->ratio(), 0.5) << "a pane without height keeps its ratio";
  mouse(WM_LBUTTONUP, 50, 60);
}

TEST_F(SplitPaneTest, TheRatioAndTheChildrensStatesAreSavedAndADamagedRatioIsClamped) {
  ref_ptr<StatefulChild> first = new StatefulChild;
  first->createCanvas(pane_);
  // The registration is what ties the child to its state; the plain child below has none and so
  // contributes nothing.
  first->registration = createPersistentDependence(first.get(), first.get());
  child("plain");
  first->value = 42;
  pane_->setSplit(true, 0.123456);
  OldMessage saved;
  pane_->save(saved);
  // The ratio is kept as a whole number of hundred-thousandths, cut and not rounded: 0.123456
  // becomes 12345.
  EXPECT_EQ(saved.getU32("split"), 12345u);
  EXPECT_EQ(saved.getCompactMessage("child1-settings").getU32("value"), 42u);
  EXPECT_TRUE(saved.getCompactMessage("child2-settings").empty()) << "a child without state saves nothing";

  struct Case {
    const char* what;
    OldMessage message;
    double ratio;
    uint32_t value;
  } cases[4];
  cases[0] = {"a saved 70000", OldMessage(), 0.7, 7};
  cases[0].message.setU32("split", 70000);
  OldMessage state;
  state.setU32("value", 7);
  cases[0].message.setCompactMessage("child1-settings", state);
  // The order of the cases matters: without a saved split the pane keeps the 0.7 of the case
  // before. The child is still handed an empty message, so its 7 falls back to 0.
  cases[1] = {"no split kept, an empty state still loaded", OldMessage(), 0.7, 0};
  cases[2] = {"zero is brought up to 5 percent", OldMessage(), 0.05, 0};
  cases[2].message.setU32("split", 0);
  cases[3] = {"past the end is brought down to 95 percent", OldMessage(), 0.95, 0};
  // This reads as 2.5 before it is clamped.
  cases[3].message.setU32("split", 250000);
  int loads = first->loads;
  for (const Case& c : cases) {
    pane_->load(c.message);
    EXPECT_DOUBLE_EQ(pane_->ratio(), c.ratio) << c.what;
    EXPECT_EQ(first->value, c.value) << c.what;
    // Each load of the pane must reach the child exactly once.
    EXPECT_EQ(first->loads, ++loads) << c.what;
  }
}

}  // namespace
