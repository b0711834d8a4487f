// Window scroll bars: clamping of range, page and position and what it shows; the (-1, -1)
// range with and without SIF_DISABLENOSCROLL; clicks on arrows (repeating on the clock), the
// page area and the thumb (32-bit track positions); a page set in WM_SIZE that settles at once;
// and bad arguments.
#include <gtest/gtest.h>

#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/scroll/ScrollBars.h"

using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;

namespace {

namespace input = platform::headless;

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::install();
    clock_.emplace(9000000);
    Log::get().reset();
    trace::registerClass(u"plain");
    // 200x200 at (100, 100): with the vertical bar the client is 183 wide and the bar spans
    // x 283..299; its arrows are y 100..116 and 283..299, the track between them.
    win_ = trace::create("win", u"plain", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 200);
    SetActiveWindow(win_);
    platform::pumpUntilIdle();
    Log::get().clear();
    Log::get().only({WM_VSCROLL, WM_HSCROLL});
  }
  void TearDown() override {
    Log::get().reset();
    DestroyWindow(win_);
    platform::pumpUntilIdle();
    clock_.reset();
  }
  bool shown(int bar) const {
    return GetWindowLongW(win_, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL);
  }
  int clientWidth() const {
    RECT r;
    GetClientRect(win_, &r);
    return r.right;
  }
  void set(int min, int max, UINT page, int pos, UINT extra = 0) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
    lastPos_ = SetScrollInfo(win_, SB_VERT, &si, TRUE);
  }
  std::optional<platform::ScopedVirtualClock> clock_;
  HWND win_ = nullptr;
  int lastPos_ = 0;
};

TEST_F(ScrollBarTest, RangePageAndPositionAreClampedAndDecideTheBar) {
  struct Case {
    int min, max;
    UINT page;
    int pos;
    UINT extra;
    bool shown;
    bool enabled;
    int pos2;
    UINT page2;
  };
  const Case cases[] = {
      {0, 99, 10, 50, 0, true, true, 50, 10},
      {0, 99, 10, 95, 0, true, true, 90, 10},  // the last page ends at max
      {0, 99, 10, -5, 0, true, true, 0, 10},
      {0, 99, 0, 120, 0, true, true, 99, 0},
      {0, 99, 99, 200, 0, true, true, 1, 99},
      {0, 99, 100, 0, 0, false, true, 0, 100},  // everything fits
      {0, 9, 20, 3, 0, false, true, 0, 10},     // the page is no larger than the range
      {5, 5, 0, 0, 0, false, true, 5, 0},
      {-1, -1, 0, 0, 0, false, true, -1, 0},
      {-1, -1, 0, 0, SIF_DISABLENOSCROLL, true, false, -1, 0},   // stays, disabled
      {0, 99, 10, 20, SIF_DISABLENOSCROLL, true, true, 20, 10},  // needed again: enabled
      {0, 99, 100, 0, SIF_DISABLENOSCROLL, true, false, 0, 100},
      {10, 2, 0, 7, 0, false, true, 10, 0},  // max below min: an empty range
  };
  for (const Case& c : cases) {
    set(c.min, c.max, c.page, c.pos, c.extra);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(win_, SB_VERT, &si));
    std::string what = std::to_string(c.min) + ".." + std::to_string(c.max) + " page " +
                       std::to_string(c.page) + " pos " + std::to_string(c.pos);
    EXPECT_EQ(shown(SB_VERT), c.shown) << what;
    EXPECT_EQ(clientWidth(), c.shown ? 183 : 200) << what;
    EXPECT_EQ(platform::scrollArrowsOff(win_, SB_VERT) == ESB_ENABLE_BOTH, c.enabled) << what;
    EXPECT_EQ(si.nPos, c.pos2) << what;
    EXPECT_EQ(lastPos_, c.pos2) << what;
    EXPECT_EQ(si.nPage, c.page2) << what;
    EXPECT_EQ(GetScrollPos(win_, SB_VERT), c.pos2) << what;
  }
}

TEST_F(ScrollBarTest, PositionCallsAnswerThePreviousPositionAndKeepTheRange) {
  set(0, 99, 10, 30);
  EXPECT_EQ(SetScrollPos(win_, SB_VERT, 200, TRUE), 30);
  EXPECT_EQ(GetScrollPos(win_, SB_VERT), 90);
  ASSERT_TRUE(SetScrollRange(win_, SB_VERT, 0, 49, TRUE));
  int lo = -1, hi = -1;
  ASSERT_TRUE(GetScrollRange(win_, SB_VERT, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 49);
  EXPECT_EQ(GetScrollPos(win_, SB_VERT), 40);
  ASSERT_TRUE(ShowScrollBar(win_, SB_BOTH, FALSE));
  EXPECT_FALSE(shown(SB_VERT));
  ASSERT_TRUE(ShowScrollBar(win_, SB_HORZ, TRUE));
  EXPECT_TRUE(shown(SB_HORZ));
  RECT r;
  GetClientRect(win_, &r);
  EXPECT_EQ(r.bottom, 183);
  EXPECT_TRUE(EnableScrollBar(win_, SB_HORZ, ESB_DISABLE_LTUP));
  EXPECT_FALSE(EnableScrollBar(win_, SB_HORZ, ESB_DISABLE_LTUP));  // no change
  EXPECT_EQ(platform::scrollArrowsOff(win_, SB_HORZ), ESB_DISABLE_LTUP);
}

TEST_F(ScrollBarTest, BadArgumentsFailWithTheLastError) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 10, 0, 0, 0};
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(win_, 5, &si, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetScrollInfo(win_, SB_VERT, nullptr, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SCROLLINFO small = si;
  small.cbSize = 8;
  EXPECT_EQ(SetScrollInfo(win_, SB_VERT, &small, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetScrollInfo(win_, SB_VERT, &small));
  SCROLLINFO odd = si;
  odd.fMask = 0x100;
  EXPECT_EQ(SetScrollInfo(win_, SB_VERT, &odd, TRUE), 0);
  // A window that never had bars has nothing to tell.
  EXPECT_FALSE(GetScrollInfo(win_, SB_HORZ, &si));
  EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
  HWND gone = trace::create("gone", u"plain", WS_POPUP, nullptr);
  DestroyWindow(gone);
  EXPECT_EQ(SetScrollInfo(gone, SB_VERT, &si, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetScrollPos(gone, SB_VERT), 0);
  EXPECT_EQ(SetScrollPos(win_, -1, 3, TRUE), 0);
  EXPECT_FALSE(SetScrollRange(win_, 7, 0, 1, TRUE));
  int lo, hi;
  EXPECT_FALSE(GetScrollRange(win_, SB_VERT, nullptr, &hi));
  EXPECT_FALSE(GetScrollRange(gone, SB_VERT, &lo, &hi));
  EXPECT_FALSE(ShowScrollBar(win_, 9, TRUE));
  EXPECT_FALSE(EnableScrollBar(win_, SB_VERT, 7));
  EXPECT_FALSE(EnableScrollBar(nullptr, SB_VERT, ESB_DISABLE_BOTH));
}

TEST_F(ScrollBarTest, ArrowsRepeatOnTheClockUntilTheButtonGoesUp) {
  set(0, 99, 10, 0);
  input::moveMouse(290, 290);  // the down arrow
  input::mouseButton(0, true);
  platform::pumpUntilIdle();
  (*clock_)->advanceMs(400);
  platform::pumpUntilIdle();
  (*clock_)->advanceMs(50);
  platform::pumpUntilIdle();
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  (*clock_)->advanceMs(500);
  platform::pumpUntilIdle();
  expectSequence("arrow", {
                              {"win", WM_VSCROLL, DefProc | CheckW, SB_LINEDOWN},
                              {"win", WM_VSCROLL, CheckW, SB_LINEDOWN},
                              {"win", WM_VSCROLL, CheckW, SB_LINEDOWN},
                              {"win", WM_VSCROLL, CheckW, SB_ENDSCROLL},
                          });
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, ThePageAreaScrollsByPagesAndADisabledBarNotAtAll) {
  set(0, 99, 10, 0);
  input::click(290, 250);  // below the thumb
  input::click(290, 108);  // the up arrow
  platform::pumpUntilIdle();
  expectSequence("page", {
                             {"win", WM_VSCROLL, DefProc | CheckW, SB_PAGEDOWN},
                             {"win", WM_VSCROLL, CheckW, SB_ENDSCROLL},
                             {"win", WM_VSCROLL, DefProc | CheckW, SB_LINEUP},
                             {"win", WM_VSCROLL, CheckW, SB_ENDSCROLL},
                         });
  set(-1, -1, 0, 0, SIF_DISABLENOSCROLL);
  input::click(290, 250);
  platform::pumpUntilIdle();
  expectSequence("disabled", {});
}

TEST_F(ScrollBarTest, ThumbDragTracksWith32BitPositionsThenSetsThePosition) {
  set(0, 999999, 1000, 0);
  std::vector<int> trackPositions;
  Log::get().react = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VSCROLL && (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION)) {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(win_, SB_VERT, &si);
      trackPositions.push_back(si.nTrackPos);
      EXPECT_EQ(HIWORD(w), WORD(si.nTrackPos));  // the message carries only 16 bits
    }
    return std::nullopt;
  };
  input::moveMouse(290, 120);  // on the 8-pixel thumb at the top of the track
  input::mouseButton(0, true);
  input::moveMouse(290, 200);
  input::moveMouse(600, 400);  // far beyond the end: the last position
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  expectSequence("thumb", {
                              {"win", WM_VSCROLL},
                              {"win", WM_VSCROLL, CheckW, MAKEWPARAM(SB_THUMBTRACK, WORD(999000))},
                              {"win", WM_VSCROLL, CheckW, MAKEWPARAM(SB_THUMBPOSITION, WORD(999000))},
                              {"win", WM_VSCROLL, CheckW, SB_ENDSCROLL},
                          });
  ASSERT_EQ(trackPositions.size(), 3u);
  EXPECT_GT(trackPositions[0], 65535);
  EXPECT_LT(trackPositions[0], 999000);
  EXPECT_EQ(trackPositions[2], 999000);
  // The window sets the position itself; the drag only tracked.
  EXPECT_EQ(GetScrollPos(win_, SB_VERT), 0);
}

TEST_F(ScrollBarTest, APageSetInWmSizeSettlesAtOnce) {
  // Content as tall as the client is wide: the bar narrows the client, which makes the content
  // fit, which would hide the bar, which widens the client again...
  int sizes = 0;
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (h == win_ && m == WM_SIZE && sizes < 50) {
      ++sizes;
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, LOWORD(l) - 1, HIWORD(l), 0, 0};
      SetScrollInfo(win_, SB_VERT, &si, TRUE);
    }
    return std::nullopt;
  };
  SetWindowPos(win_, nullptr, 0, 0, 200, 190, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_LE(sizes, 3);
  EXPECT_TRUE(shown(SB_VERT));
  EXPECT_EQ(platform::scrollArrowsOff(win_, SB_VERT), ESB_DISABLE_BOTH);
  EXPECT_EQ(clientWidth(), 183);
  sizes = 0;
  SetWindowPos(win_, nullptr, 0, 0, 200, 190, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_LE(sizes, 3);
  EXPECT_TRUE(shown(SB_VERT));
}

}  // namespace
