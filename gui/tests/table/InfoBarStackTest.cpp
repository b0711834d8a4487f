// The info bar band: made on the first getPane at the bottom (or top) of a border pane, bars in
// the order they were made, the centre giving up the band's height; removing one of two bars
// keeps the band, removing the last takes it out and the centre gets its height back.
#include <gtest/gtest.h>

#include "GuiBench.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/InfoBarStack.h"

namespace {

class InfoBarStackTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    frame_ = widget("frame");
    frame_->topLevel = true;
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame_->window->setRect(nullptr, Rect(0, 0, 300, 200), 0);
    border_ = createBorderPane(frame_->window, 0, 0);
    ASSERT_TRUE(border_);
    border_->getWindow()->setRect(nullptr, Rect(0, 0, 300, 200), 0);
    center_ = widget("center");
    center_->largest = Point{unboundedSize, unboundedSize};
    center_->createCanvas(border_->getWindow());
    border_->setCenter(center_->window);
    // The first layout is run by hand, so that the centre has its full size before a test starts.
    border_->getWindow()->layout();
  }
  void TearDown() override {
    // The fixture lets go of the pane before the base class destroys the widgets' windows.
    border_ = nullptr;
    guitest::GuiTest::TearDown();
  }

  // The smallest and largest heights are both 20, so a bar's height is fixed while its width may
  // grow from 40 upwards. The widget is made inside the band's pane but not registered; the caller
  // still has to pass it to add.
  guitest::TestWidget* bar(GridPane* pane, char const* name) {
    guitest::TestWidget* w = widget(name);
    w->smallest = Point{40, 20};
    w->largest = Point{unboundedSize, 20};
    w->createCanvas(pane);
    return w;
  }

  guitest::TestWidget* frame_ = nullptr;
  guitest::TestWidget* center_ = nullptr;
  ref_ptr<BorderPane> border_;
};

TEST_F(InfoBarStackTest, TheBandComesWithTheFirstBarAndGoesWithTheLast) {
  // The starting point for the comparisons below: without a band the centre fills the whole pane.
  EXPECT_EQ(center_->window->getRect(), Rect(0, 0, 300, 200));
  ref_ptr<InfoBarStack> stack = createInfoBarStack(border_.get(), true);
  // Making the stack does not make the band; the first getPane call does.
  EXPECT_FALSE(stack->hasBand());
  GridPane* pane = stack->getPane();
  ASSERT_TRUE(pane);
  EXPECT_EQ(stack->getPane(), pane) << "one band while it stands";
  guitest::TestWidget* first = bar(pane, "first");
  stack->add(first);
  // The second add of the same bar must change nothing, or a single remove would not empty the
  // stack later.
  stack->add(first);
  EXPECT_EQ(stack->barCount(), 1u) << "a bar registers once";
  Rect band = pane->getWindow()->getRect();
  EXPECT_GT(band.height(), 0);
  EXPECT_EQ(band.bottom, 200);
  EXPECT_EQ(center_->window->getRect().bottom, band.top) << "the centre gives up the band's height";

  guitest::TestWidget* second = bar(pane, "second");
  stack->add(second);
  Rect twoBars = pane->getWindow()->getRect();
  EXPECT_GT(twoBars.height(), band.height());
  EXPECT_LT(first->window->getRect().top, second->window->getRect().top)
      << "bars in the order they were made";
  EXPECT_EQ(center_->window->getRect().bottom, twoBars.top);

  // The handle is saved beforehand because remove destroys the window, and IsWindow needs the old
  // value to prove it.
  HWND firstHandle = first->hwnd();
  stack->remove(first);
  EXPECT_FALSE(IsWindow(firstHandle)) << "the bar's window goes with it";
  EXPECT_TRUE(stack->hasBand()) << "one bar left";
  // The pane pointer is still usable here because a bar remains and the band has been kept.
  EXPECT_EQ(center_->window->getRect().bottom, pane->getWindow()->getRect().top);

  // Both handles are read before the last remove, which takes the band away too; pane must not be
  // used after it.
  HWND bandHandle = pane->getWindow()->getHandle();
  HWND secondHandle = second->hwnd();
  stack->remove(second);
  EXPECT_FALSE(stack->hasBand());
  EXPECT_FALSE(IsWindow(bandHandle)) << "the band leaves with its last bar";
  EXPECT_FALSE(IsWindow(secondHandle));
  EXPECT_EQ(center_->window->getRect(), Rect(0, 0, 300, 200)) << "the layout closes the gap";

  // A bar that was never registered is left alone.
  GridPane* again = stack->getPane();
  ASSERT_TRUE(again);
  guitest::TestWidget* stranger = bar(again, "stranger");
  // The stranger lives in the pane but was never added, so remove leaves its window standing. Once
  // added, the same call removes it, and as it was the one registered bar the band goes as well.
  stack->remove(stranger);
  EXPECT_TRUE(IsWindow(stranger->hwnd()));
  stack->add(stranger);
  stack->remove(stranger);
  EXPECT_FALSE(stack->hasBand());
}

TEST_F(InfoBarStackTest, AtTheTopTheBandStandsAboveTheCentre) {
  // The second argument picks the side: true put the band at the bottom in the test above, false
  // puts it at the top.
  ref_ptr<InfoBarStack> stack = createInfoBarStack(border_.get(), false);
  GridPane* pane = stack->getPane();
  ASSERT_TRUE(pane);
  stack->add(bar(pane, "only"));
  Rect band = pane->getWindow()->getRect();
  EXPECT_EQ(band.top, 0);
  // The centre now starts where the band ends, the mirror image of the bottom case.
  EXPECT_EQ(center_->window->getRect().top, band.bottom);
}

}  // namespace
