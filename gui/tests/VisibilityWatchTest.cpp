// The visibility watch over a window on a page of a tabbed pane that is itself a page of
// another, in a top-level window: each selection, hide and show of the window or of a window
// holding it, with the state the platform's IsWindowVisible gives as the reference.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "gui/layout/TabbedPane.h"
#include "gui/window/VisibilityWatch.h"
#include "platform/Loop.h"

namespace {

class VisibilityWatchTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    frame_ = widget("frame");
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame_->window->setRect(nullptr, Rect(10, 10, 410, 310), 0);
    outer_ = createTabbedPane(frame_->window);
    ASSERT_TRUE(outer_);
    outer_->getWindow()->setRect(nullptr, Rect(0, 0, 400, 300), 0);
    guitest::TestWidget* first = widget("first");
    first->createCanvas(outer_->getWindow());
    outer_->addTab("first", first);
    inner_ = createTabbedPane(outer_->getWindow());
    ASSERT_TRUE(inner_);
    outer_->addTab("second", static_cast<IWindowHandler*>(inner_.get()));
    guitest::TestWidget* other = widget("other");
    other->createCanvas(inner_->getWindow());
    inner_->addTab("other", other);
    // The page holding the watched window handles its own moves: the watch must hear its shows
    // and hides all the same.
    page_ = widget("page");
    page_->createCanvas(inner_->getWindow());
    page_->react = [](UINT msg, WPARAM, LPARAM) {
      return msg == WM_WINDOWPOSCHANGED ? std::optional<LRESULT>(0) : std::nullopt;
    };
    inner_->addTab("page", page_);
    target_ = widget("target");
    target_->createCanvas(page_->window);
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    outer_ = nullptr;
    inner_ = nullptr;
    guitest::GuiTest::TearDown();
  }

  guitest::TestWidget* frame_ = nullptr;
  guitest::TestWidget* page_ = nullptr;
  guitest::TestWidget* target_ = nullptr;
  ref_ptr<TabbedPane> outer_;
  ref_ptr<TabbedPane> inner_;
};

TEST_F(VisibilityWatchTest, FollowsEveryPageAndWindowThatHoldsIt) {
  std::vector<bool> calls;
  ref_ptr<VisibilityWatch> watch =
      new VisibilityWatch(target_->window, [&calls](bool seen) { calls.push_back(seen); });
  EXPECT_FALSE(watch->seen()) << "the inner pane's page is behind the outer pane's first";
  HWND frame = frame_->hwnd();
  struct Step {
    char const* what;
    std::function<void()> act;
    bool seen;
    std::vector<bool> calls;
  } const steps[] = {
      {"the outer pane's second page, the inner pane's first", [&] { outer_->select(1); }, false, {}},
      {"the inner pane's page of the window", [&] { inner_->select(1); }, true, {true}},
      {"the outer pane's first page", [&] { outer_->select(0); }, false, {false}},
      {"the frame hidden", [&] { ShowWindow(frame, SW_HIDE); }, false, {}},
      {"the outer pane's second page in the hidden frame", [&] { outer_->select(1); }, false, {}},
      {"the frame shown", [&] { ShowWindow(frame, SW_SHOW); }, true, {true}},
      {"the frame hidden again", [&] { ShowWindow(frame, SW_HIDE); }, false, {false}},
      {"the frame shown by a placement alone",
       [&] { SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE); },
       true,
       {true}},
      {"the window itself hidden", [&] { target_->window->show(false); }, false, {false}},
      {"the window itself shown", [&] { target_->window->show(true); }, true, {true}},
      {"the page of the window chosen again", [&] { inner_->select(1); }, true, {}},
      {"the inner pane's other page", [&] { inner_->select(0); }, false, {false}},
  };
  for (Step const& s : steps) {
    calls.clear();
    s.act();
    platform::pumpUntilIdle();
    EXPECT_EQ(watch->seen(), s.seen) << s.what;
    EXPECT_EQ(bool(IsWindowVisible(target_->hwnd())), s.seen) << s.what << ": the platform's answer";
    EXPECT_EQ(calls, s.calls) << s.what;
  }
}

// The owner may let the watch go from its call, and a window destroyed while seen says so last.
TEST_F(VisibilityWatchTest, TheCallMayLetTheWatchGo) {
  outer_->select(1);
  inner_->select(1);
  ref_ptr<VisibilityWatch> watch;
  int calls = 0;
  watch = new VisibilityWatch(target_->window, [&](bool) {
    ++calls;
    watch = nullptr;
  });
  ASSERT_TRUE(watch->seen());
  ShowWindow(frame_->hwnd(), SW_HIDE);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(watch);
  ShowWindow(frame_->hwnd(), SW_SHOW);
  EXPECT_EQ(calls, 1);

  std::vector<bool> seen;
  ref_ptr<VisibilityWatch> untilGone =
      new VisibilityWatch(target_->window, [&seen](bool now) { seen.push_back(now); });
  ASSERT_TRUE(untilGone->seen());
  frame_->window->destroy();
  platform::pumpUntilIdle();
  EXPECT_FALSE(untilGone->seen());
  EXPECT_EQ(seen, std::vector<bool>{false});
}

}  // namespace
