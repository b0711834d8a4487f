// Tooltips through the event loop's two filters on the virtual clock, with input injected at the
// display: shown after a second's rest beside the cursor (the I-beam's own offset, inside the
// work area), asked of the parent when the widget has none, kept by a move at the point where it
// was shown, hidden by keys, buttons and moves, never armed with a button held, not shown when
// the mouse is captured or another window lies under the cursor at expiry; the filter translates
// keys for the whole loop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/HandleManager.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/Focus.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

// A canvas with a tooltip text of its own (none when empty); it records the characters it gets.
class TipWidget : public RefCountedAs<IWindowHandler> {
 public:
  TipWidget(std::string tip, bool topLevel) : tip_(std::move(tip)), topLevel_(topLevel) {}
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return topLevel_; }
  IWindow* getTooltip(Point) override { return tip_.empty() ? nullptr : createTooltipWindow(tip_.c_str()); }
  bool onMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT*) override {
    if (msg == WM_CHAR)
      chars += char(wParam);
    return false;
  }
  Point getPreferredSize(int, int) override { return Point{10, 10}; }
  ref_ptr<Window> window;
  std::string chars;

 private:
  std::string tip_;
  bool topLevel_;
};

class TooltipTest : public guitest::GuiTest {
 protected:
  std::vector<platform::Monitor> monitors() const override {
    return {platform::Monitor{{0, 0, 1024, 768}, {0, 0, 1024, 740}, true}};
  }
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    loop_.addFilter(dialogKeyFilter);
    loop_.addFilter(tooltipMessageFilter);
    frame_ = make("frame tip", nullptr, WS_POPUP | WS_VISIBLE, Rect(100, 100, 1024, 740));
    target_ = make("a long explanation of the target", frame_, WS_CHILD | WS_VISIBLE, Rect(10, 10, 210, 60));
    plain_ = make("", frame_, WS_CHILD | WS_VISIBLE, Rect(10, 100, 210, 150));
    frame_->window->setFocus();
    settle();
  }
  void TearDown() override {
    hideTooltip();
    tooltipState().hoverTimer = nullptr;
    tooltipState().armedWindow = nullptr;
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
      if ((*it)->window)
        (*it)->window->destroy();
    widgets_.clear();
    context_.reset();
    guitest::GuiTest::TearDown();
  }
  TipWidget* make(std::string tip, TipWidget* parent, DWORD style, Rect const& r) {
    widgets_.push_back(new TipWidget(std::move(tip), parent == nullptr));
    TipWidget* w = widgets_.back();
    w->window = createCanvasWindow(parent ? parent->window.get() : nullptr, w, style, 0, false, true);
    w->window->setRect(nullptr, r, 0);
    return w;
  }
  // Everything pending goes through the loop and its filters.
  void settle() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      loop_.runOnce();
  }
  void rest(uint32_t ms) {
    clock_->advanceMs(ms);
    settle();
  }
  void moveTo(int x, int y) {
    hl::moveMouse(x, y);
    settle();
  }
  IWindow* shown() const { return tooltipState().shown; }

  std::optional<BaseContext> context_;
  HandleManager loop_;
  std::vector<ref_ptr<TipWidget>> widgets_;
  TipWidget* frame_ = nullptr;
  TipWidget* target_ = nullptr;
  TipWidget* plain_ = nullptr;
};

TEST_F(TooltipTest, ASecondsRestShowsTheTooltipBesideTheCursor) {
  moveTo(150, 130);
  rest(999);
  EXPECT_FALSE(shown());
  rest(1);
  ASSERT_TRUE(shown());
  EXPECT_TRUE(shown()->isVisible());
  Rect r = shown()->getRect();
  EXPECT_EQ(r.topLeft(), (Point{153, 146}));
  EXPECT_LE(r.width(), 600 + 6 + 2) << "wrapped at 600 pixels";
  EXPECT_EQ(hl::pixel(shown()->getHandle(), 2, 2) & 0xFFFFFF, GetSysColor(COLOR_INFOBK) & 0xFFFFFF);
  EXPECT_NE(GetActiveWindow(), shown()->getHandle()) << "shown without taking the activation";
}

TEST_F(TooltipTest, TheParentAnswersWhenTheWidgetHasNone) {
  moveTo(150, 220);
  rest(1000);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->getRect().topLeft(), (Point{153, 236}));
}

TEST_F(TooltipTest, MovesKeysAndButtonsHideItAndAMoveAtTheShownPointKeepsIt) {
  moveTo(150, 130);
  rest(1000);
  ASSERT_TRUE(shown());
  ref_ptr<IWindow> first = shown();
  // A move message at the very point where it was shown (a window moved under a still cursor).
  PostMessageW(target_->window->getHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(40, 20));
  settle();
  EXPECT_EQ(shown(), first.get());
  moveTo(151, 130);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(first->getHandle()) << "hiding destroys the window";
  rest(1000);
  ASSERT_TRUE(shown());
  EXPECT_NE(shown(), first.get()) << "every hover gets a fresh tooltip";
  hl::pressKey('A');
  settle();
  EXPECT_FALSE(shown());
  rest(1000);
  EXPECT_FALSE(shown()) << "a key disarms the timer";

  moveTo(152, 130);
  rest(1000);
  ASSERT_TRUE(shown());
  hl::mouseButton(0, true);
  settle();
  EXPECT_FALSE(shown());
  moveTo(160, 130);  // the button is still held: nothing is armed
  rest(1000);
  EXPECT_FALSE(shown());
  hl::mouseButton(0, false);
  settle();
}

TEST_F(TooltipTest, AMoveOntoTheTooltipHidesItAndArmsNothing) {
  moveTo(150, 130);
  rest(1000);
  ASSERT_TRUE(shown());
  Rect r = shown()->getRect();
  moveTo(r.left + 5, r.top + 5);
  EXPECT_FALSE(shown());
  EXPECT_EQ(tooltipState().armedWindow, nullptr);
  EXPECT_FALSE(tooltipState().hoverTimer);
}

TEST_F(TooltipTest, NothingShowsWhenTheMouseIsCapturedOrAnotherWindowLiesUnderIt) {
  moveTo(150, 130);
  SetCapture(plain_->window->getHandle());
  rest(1000);
  EXPECT_FALSE(shown());
  ReleaseCapture();
  settle();

  moveTo(151, 130);
  TipWidget* cover = make("cover tip", nullptr, WS_POPUP | WS_VISIBLE, Rect(140, 120, 200, 160));
  rest(1000);
  EXPECT_FALSE(shown()) << "the window under the cursor is not the one the move armed";
  cover->window->destroy();
}

TEST_F(TooltipTest, TheIBeamHasItsOwnOffsetAndTheWorkAreaHoldsTheTooltip) {
  moveTo(150, 130);
  SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
  rest(1000);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->getRect().topLeft(), (Point{149, 134}));
  hideTooltip();

  TipWidget* corner = make("a tooltip at the corner of the work area", frame_, WS_CHILD | WS_VISIBLE,
                           Rect(800, 500, 924, 640));
  moveTo(1015, 735);
  rest(1000);
  ASSERT_TRUE(shown());
  Rect r = shown()->getRect();
  EXPECT_EQ(r.right, 1024 - 5);
  EXPECT_EQ(r.bottom, 740 - 5);
  corner->window->destroy();
}

TEST_F(TooltipTest, TheFilterTranslatesKeysForTheWholeLoop) {
  hl::pressKey('A');
  hl::pressKey('B');
  settle();
  EXPECT_EQ(frame_->chars, "ab");
}

}  // namespace
