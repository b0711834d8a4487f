// Frames: full screen with F11 and back exactly, on the frame's own monitor, never for a fixed
// frame; the hook seeing only what the frame leaves; the first icon given becoming every later
// frame's; the default size; and the popup pane's tool window on the tooltip colour.
#include <gtest/gtest.h>

#include <vector>

#include "GuiBench.h"
#include "base/RefPtr.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/PopupPane.h"
#include "gui/window/TopWindowFrame.h"

namespace {

// The hook is a bare function with no context argument, so what it sees is kept in this static
// vector. It outlives a single test, so a test must clear it before counting.
std::vector<UINT>& hooked() {
  static std::vector<UINT> seen;
  return seen;
}

// Notes each message it is offered and sets the result to 0, but claims only WM_USER + 5 by
// returning true.
bool recordingHook(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  hooked().push_back(msg);
  *result = 0;
  return msg == WM_USER + 5;
}

class FrameTest : public guitest::GuiTest {
 protected:
  // The monitors differ in size and origin, and the second rectangle of each is shorter than the
  // first (740 against 768, 1000 against 1024), so covering the wrong monitor or the smaller area
  // shows up in a comparison.
  std::vector<platform::Monitor> monitors() const override {
    platform::Monitor left{{0, 0, 1024, 768}, {0, 0, 1024, 740}, true};
    platform::Monitor right{{1024, 0, 2304, 1024}, {1024, 0, 2304, 1000}, false};
    return {left, right};
  }
  // Windows are destroyed while frames_ still holds the frames; only then are the references
  // dropped and the base fixture taken down.
  void TearDown() override {
    for (auto& f : frames_)
      if (f->getWindow())
        f->getWindow()->destroy();
    frames_.clear();
    guitest::GuiTest::TearDown();
  }
  // The pointer returned is borrowed: frames_ holds the reference until TearDown, so callers need
  // not keep one.
  TopWindow* frame(bool resizable, Icon* icon = nullptr, Point defaultSize = Point{}) {
    frames_.push_back(createTopWindow(nullptr, "Frame", icon, 0, 0, resizable, defaultSize));
    return frames_.back();
  }
  std::vector<ref_ptr<TopWindow>> frames_;
};

TEST_F(FrameTest, F11TwiceRestoresTheFrameExactlyOnItsOwnMonitor) {
  struct Case {
    Rect placed;
    Rect monitor;
  } cases[] = {
      {Rect(100, 100, 500, 400), Rect(0, 0, 1024, 768)},
      {Rect(1200, 100, 1700, 500), Rect(1024, 0, 2304, 1024)},
  };
  for (Case const& c : cases) {
    TopWindow* f = frame(true);
    Window* w = f->getWindow();
    w->setRect(nullptr, c.placed, 0);
    w->show(true);
    // Read after show(), because showing sets WS_VISIBLE and the style is compared bit for bit at
    // the end.
    DWORD style = w->getStyle();
    EXPECT_EQ(w->sendMessage(WM_KEYDOWN, VK_F11, 0), 0);
    EXPECT_TRUE(f->isFullScreen());
    // The client area covers the whole monitor; what is left of the frame lies outside it.
    EXPECT_EQ(Rect(w->clientToScreen(Point{}), w->getClientRect().size()), c.monitor);
    EXPECT_FALSE(w->getStyle() & (WS_CAPTION | WS_THICKFRAME));
    // The way in went through WM_KEYDOWN; the way back calls the toggle directly, so both entries
    // are exercised.
    f->toggleFullScreen(VK_F11);
    EXPECT_FALSE(f->isFullScreen());
    EXPECT_EQ(w->getStyle(), style);
    EXPECT_EQ(w->getRect(), c.placed);
  }
}

TEST_F(FrameTest, AFixedFrameLeavesF11Alone) {
  TopWindow* f = frame(false);
  f->getWindow()->setRect(nullptr, Rect(10, 10, 210, 110), 0);
  // onMessage is called directly because its return value tells whether the key was consumed,
  // which sendMessage would not show.
  LRESULT result = 1;
  EXPECT_FALSE(f->onMessage(WM_KEYDOWN, VK_F11, 0, &result)) << "not consumed";
  EXPECT_FALSE(f->isFullScreen());
  EXPECT_EQ(f->getWindow()->getRect(), Rect(10, 10, 210, 110));
}

TEST_F(FrameTest, TheHookSeesOnlyWhatTheFrameLeaves) {
  TopWindow* f = frame(true);
  f->setMessageHook(recordingHook);
  Window* w = f->getWindow();
  // Emptied after the hook is installed, so that WM_USER + 5 must be the first message recorded.
  hooked().clear();
  EXPECT_EQ(w->sendMessage(WM_USER + 5, 0, 0), 0);
  w->sendMessage(WM_KEYDOWN, 'A', 0);
  w->show(true);
  w->setFocus();
  // A copy taken before the close, since the hook goes on appending to the shared vector.
  std::vector<UINT> before = hooked();
  for (UINT msg : {UINT(WM_CLOSE), UINT(WM_SETFOCUS), UINT(WM_KEYDOWN)})
    EXPECT_EQ(std::count(before.begin(), before.end(), msg), 0) << msg;
  EXPECT_EQ(before.front(), UINT(WM_USER + 5));
  w->sendMessage(WM_CLOSE, 0, 0);
  EXPECT_FALSE(w->getHandle()) << "WM_CLOSE destroys the frame";
  EXPECT_EQ(std::count(hooked().begin(), hooked().end(), UINT(WM_CLOSE)), 0);
  f->setMessageHook(nullptr);
}

TEST_F(FrameTest, TheFirstIconGivenBecomesEveryLaterFramesIcon) {
  auto iconOf = [](TopWindow* f) {
    return reinterpret_cast<HICON>(f->getWindow()->sendMessage(WM_GETICON, ICON_BIG, 0));
  };
  // The default icon belongs to the class and not to a frame, so an earlier test may have set it.
  // The null answer can be checked only while there is none.
  if (!TopWindow::defaultIcon()) {
    EXPECT_EQ(iconOf(frame(false)), nullptr) << "before any icon: the system's";
  }
  ref_ptr<Icon> given = loadSystemCursor(IDC_ARROW);
  // Worked out before the frame is made: an existing default must survive the new icon, otherwise
  // the new icon becomes the default.
  Icon* expected = TopWindow::defaultIcon() ? TopWindow::defaultIcon() : given.get();
  TopWindow* withIcon = frame(false, given);
  EXPECT_EQ(iconOf(withIcon), given->getHandle());
  EXPECT_EQ(TopWindow::defaultIcon(), expected);
  EXPECT_EQ(iconOf(frame(true)), expected->getHandle());
}

TEST_F(FrameTest, TheDefaultSizeAnswersOnlyTheNaturalSizeQuery) {
  TopWindow* sized = frame(true, nullptr, Point{640, 480});
  TopWindow* plain = frame(true);
  // Hints of (-1, -1) ask for the natural size and get 640 by 480; hints of (0, 0) get the same
  // answer as a frame without a default size.
  EXPECT_EQ(sized->getPreferredSize(-1, -1), (Point{640, 480}));
  EXPECT_EQ(sized->getPreferredSize(0, 0), plain->getPreferredSize(0, 0));
  EXPECT_EQ(plain->getPreferredSize(-1, -1), plain->getPreferredSize(0, 0))
      << "falls back to the pane's size";
  EXPECT_FALSE(sized->getWindow()->isVisible()) << "frames are made hidden";
}

TEST_F(FrameTest, APopupPaneIsAHiddenToolWindowOnTheTooltipColour) {
  TopWindow* owner = frame(true);
  ref_ptr<PopupPane> popup = createPopupPane(owner, true);
  ASSERT_TRUE(popup);
  Window* w = popup->getWindow();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(w->isTopLevel());
  EXPECT_TRUE(w->getExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(w->getStyle() & WS_BORDER);
  EXPECT_EQ(popup->getBackgroundColor().colorRef(), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(w->getParent(), static_cast<IWindow*>(owner->getWindow()));
  // The popup is not in frames_, so TearDown would not destroy its window.
  w->destroy();
}

}  // namespace
