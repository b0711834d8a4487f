// The horizontal trackbar on the headless display: range and position messages with clamping,
// drags of the thumb through the real input path (a table of where the pointer goes and where
// the position lands), page clicks, keys, and the parent's notifications: NM_CUSTOMDRAW once
// per paint and NM_RELEASEDCAPTURE once when a dragged thumb is let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ControlForm.h"
#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

using trace::Log;

namespace {

namespace input = platform::headless;

constexpr int formX = 50, formY = 50;
constexpr int trackX = 10, trackY = 120, trackW = 200, trackH = 30;
constexpr int trackId = 30;

class TrackbarTest : public trace::ControlFormTest {
 protected:
  void SetUp() override {
    openForm(u"trackform", formX, formY, 300, 200);
    if (HasFatalFailure())
      return;
    Log::get().react = [this](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (hwnd == form_ && m == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(l);
        EXPECT_EQ(header->hwndFrom, track_);
        EXPECT_EQ(header->idFrom, UINT_PTR(trackId));
        codes_.push_back(header->code);
        if (header->code == NM_CUSTOMDRAW)
          seenPositions_.push_back(int(SendMessageW(track_, TBM_GETPOS, 0, 0)));
        if (header->code == NM_RELEASEDCAPTURE)
          told_ += "released ";
      }
      if (hwnd == form_ && m == WM_HSCROLL) {
        EXPECT_EQ(reinterpret_cast<HWND>(l), track_);
        static const char* const names[] = {"line-up", "line-down", "page-up", "page-down", "position",
                                            "track",   "top",       "bottom",  "end"};
        told_ += LOWORD(w) < 9 ? names[LOWORD(w)] : "?";
        if (LOWORD(w) == TB_THUMBTRACK || LOWORD(w) == TB_THUMBPOSITION)
          told_ += "@" + std::to_string(HIWORD(w));
        told_ += " ";
      }
      return std::nullopt;
    };
    track_ = CreateWindowExW(
        0, u"msctls_trackbar32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_FIXEDLENGTH, trackX, trackY,
        trackW, trackH, form_, reinterpret_cast<HMENU>(std::uintptr_t(trackId)), nullptr, nullptr);
    ASSERT_TRUE(track_);
    SendMessageW(track_, TBM_SETTHUMBLENGTH, 12, 0);
    SendMessageW(track_, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
    SendMessageW(track_, TBM_SETPOS, TRUE, 50);
    platform::pumpUntilIdle();
  }
  int pos() const { return int(SendMessageW(track_, TBM_GETPOS, 0, 0)); }
  int count(UINT code) const { return int(std::count(codes_.begin(), codes_.end(), code)); }
  // The thumb's middle on the screen: the one column of the thumb's raised face that the
  // highlight edge on its left starts, found from the pixels, not from the control's arithmetic.
  int thumbMiddleX() const {
    int y = trackH / 2 - 4;  // above the channel, inside the 12 high thumb
    int left = -1, right = -1;
    COLORREF back = input::pixel(track_, 2, y);
    for (int x = 2; x < trackW - 2; ++x)  // inside the focus rectangle
      if (input::pixel(track_, x, y) != back) {
        if (left < 0)
          left = x;
        right = x;
      }
    return formX + trackX + (left + right) / 2;
  }

  HWND track_ = nullptr;
  std::string told_;  // WM_HSCROLL codes and NM_RELEASEDCAPTURE, in order
  std::vector<UINT> codes_;
  std::vector<int> seenPositions_;
};

TEST_F(TrackbarTest, RangeAndPositionAreClamped) {
  struct Case {
    const char* name;
    int low, high;  // the range sent, as 16-bit ends
    int set;
    int expected;
  } const cases[] = {
      {"inside", 0, 200, 120, 120},
      {"above the maximum", 0, 200, 250, 200},
      {"below the minimum", 0, 200, -5, 0},
      {"negative ends", -100, 100, -40, -40},
      // A reversed range is kept as given; a position goes up to the minimum, then down to the
      // maximum.
      {"a reversed range", 50, 10, 30, 10},
      {"a reversed range from 10 to 0", 10, 0, 5, 0},
      {"the widest 16-bit range", -32768, 32767, 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageW(track_, TBM_SETRANGE, TRUE, MAKELPARAM(WORD(c.low), WORD(c.high)));
    SendMessageW(track_, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(pos(), c.expected);
    EXPECT_EQ(SendMessageW(track_, TBM_GETRANGEMIN, 0, 0), c.low);
    EXPECT_EQ(SendMessageW(track_, TBM_GETRANGEMAX, 0, 0), c.high);
  }
  // A narrower range pulls the position in.
  SendMessageW(track_, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
  SendMessageW(track_, TBM_SETPOS, TRUE, 180);
  SendMessageW(track_, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  EXPECT_EQ(pos(), 100);
  EXPECT_EQ(SendMessageW(track_, TBM_GETTHUMBLENGTH, 0, 0), 12);
  EXPECT_EQ(SendMessageW(track_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(TrackbarTest, EveryPaintTellsTheParentFirst) {
  codes_.clear();
  seenPositions_.clear();
  SendMessageW(track_, TBM_SETPOS, TRUE, 70);
  UpdateWindow(track_);
  SendMessageW(track_, TBM_SETPOS, FALSE, 90);  // no redraw asked: no paint
  UpdateWindow(track_);
  SendMessageW(track_, TBM_SETPOS, TRUE, 110);
  UpdateWindow(track_);
  EXPECT_EQ(count(NM_CUSTOMDRAW), 2);
  EXPECT_EQ(seenPositions_, (std::vector<int>{70, 110}));
  EXPECT_EQ(count(NM_RELEASEDCAPTURE), 0);
}

TEST_F(TrackbarTest, DraggingTheThumb) {
  struct Case {
    const char* name;
    int start;
    int dx;  // pixels the pointer moves after taking the thumb
    int expected;
  } const cases[] = {
      {"no move keeps the position", 50, 0, 50},
      {"far to the right ends at the maximum", 50, 400, 200},
      {"far to the left ends at the minimum", 150, -400, 0},
      {"from the minimum to the middle of the travel", 0, 93, 100},
      {"the whole travel", 0, 186, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageW(track_, TBM_SETPOS, TRUE, c.start);
    platform::pumpUntilIdle();
    codes_.clear();
    seenPositions_.clear();
    int x = thumbMiddleX(), y = formY + trackY + trackH / 2;
    input::moveMouse(x, y);
    input::mouseButton(0, true);
    platform::pumpUntilIdle();
    EXPECT_EQ(GetCapture(), track_);
    EXPECT_EQ(GetFocus(), track_);
    for (int step = 1; step <= 4; ++step) {
      input::moveMouse(x + c.dx * step / 4, y + (step == 2 ? 60 : 0));  // off the bar too
      platform::pumpUntilIdle();
    }
    input::mouseButton(0, false);
    platform::pumpUntilIdle();
    EXPECT_EQ(pos(), c.expected);
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_FALSE(codes_.empty());
    EXPECT_EQ(count(NM_RELEASEDCAPTURE), 1);
    // The parent saw the positions on the way, and the last one before the release.
    if (c.dx != 0) {
      EXPECT_GE(seenPositions_.size(), 2u);
      EXPECT_EQ(std::find(codes_.begin(), codes_.end(), NM_RELEASEDCAPTURE) - codes_.begin() > 0, true);
    }
  }
}

TEST_F(TrackbarTest, PageClicksAndKeys) {
  SendMessageW(track_, TBM_SETPAGESIZE, 0, 40);
  int y = formY + trackY + trackH / 2;
  input::click(formX + trackX + trackW - 8, y);
  platform::pumpUntilIdle();
  EXPECT_EQ(pos(), 90);
  EXPECT_EQ(GetFocus(), track_);
  input::click(formX + trackX + 6, y);
  platform::pumpUntilIdle();
  EXPECT_EQ(pos(), 50);
  EXPECT_EQ(count(NM_RELEASEDCAPTURE), 2);

  struct Key {
    int vk;
    int expected;
  } const keys[] = {{VK_RIGHT, 51}, {VK_DOWN, 52}, {VK_LEFT, 51},   {VK_UP, 50},  {VK_NEXT, 90},
                    {VK_PRIOR, 50}, {VK_END, 200}, {VK_RIGHT, 200}, {VK_HOME, 0}, {VK_LEFT, 0}};
  for (const Key& k : keys) {
    input::pressKey(k.vk);
    platform::pumpUntilIdle();
    EXPECT_EQ(pos(), k.expected) << "key " << k.vk;
  }
}

// What the parent hears of each user action, in order: WM_HSCROLL codes with the trackbar in
// lParam (the thumb's position with its codes) and NM_RELEASEDCAPTURE.
TEST_F(TrackbarTest, TheParentHearsEachMoveAsWmHScroll) {
  const int y = formY + trackY + trackH / 2;
  struct Case {
    const char* name;
    int start;
    std::function<void()> act;
    int expected;
    const char* told;
  };
  auto key = [](int vk) {
    return [vk] {
      input::pressKey(vk);
      platform::pumpUntilIdle();
    };
  };
  auto clickAt = [y](int x) {
    return [x, y] {
      input::click(formX + trackX + x, y);
      platform::pumpUntilIdle();
    };
  };
  const Case cases[] = {
      {"Right", 50, key(VK_RIGHT), 51, "line-down end "},
      {"Down", 50, key(VK_DOWN), 51, "line-down end "},
      {"Left", 50, key(VK_LEFT), 49, "line-up end "},
      {"Up", 50, key(VK_UP), 49, "line-up end "},
      {"Page Down", 50, key(VK_NEXT), 90, "page-down end "},
      {"Page Up", 50, key(VK_PRIOR), 10, "page-up end "},
      {"Home", 50, key(VK_HOME), 0, "top end "},
      {"End", 50, key(VK_END), 200, "bottom end "},
      {"Left at the minimum moves nothing and ends", 0, key(VK_LEFT), 0, "end "},
      {"a click right of the thumb", 50, clickAt(trackW - 8), 90, "page-down end released "},
      {"a click left of the thumb", 50, clickAt(6), 10, "page-up end released "},
      {"a drag of the thumb", 0,
       [this, y] {
         int x = thumbMiddleX();
         input::moveMouse(x, y);
         input::mouseButton(0, true);
         platform::pumpUntilIdle();
         input::moveMouse(x + 93, y);
         platform::pumpUntilIdle();
         input::moveMouse(x + 186, y);
         platform::pumpUntilIdle();
         input::mouseButton(0, false);
         platform::pumpUntilIdle();
       },
       200, "track@100 track@200 position@200 end released "},
  };
  SendMessageW(track_, TBM_SETPAGESIZE, 0, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageW(track_, TBM_SETPOS, TRUE, c.start);
    SetFocus(track_);
    platform::pumpUntilIdle();
    told_.clear();
    c.act();
    EXPECT_EQ(pos(), c.expected);
    EXPECT_EQ(told_, c.told);
  }
  // Messages move the thumb without a word.
  told_.clear();
  SendMessageW(track_, TBM_SETPOS, TRUE, 7);
  platform::pumpUntilIdle();
  EXPECT_EQ(told_, "");
}

// The page size survives a new range once set; -1 gives the default back, a fifth of the range,
// which follows the range again; other sizes, 0 and below included, stand as given. Page moves with huge
// sizes stop at the ends (the sum of a position and a page near INT_MAX overflowed).
TEST_F(TrackbarTest, PageSizeSurvivesTheRangeAndHugeStepsStopAtTheEnds) {
  SendMessageW(track_, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessageW(track_, TBM_SETPAGESIZE, 0, 7), 20);
  SendMessageW(track_, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000));
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), 7);
  EXPECT_EQ(SendMessageW(track_, TBM_SETPAGESIZE, 0, -1), 7);
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), 200);
  SendMessageW(track_, TBM_SETRANGE, FALSE, MAKELPARAM(WORD(-32768), 32767));
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), 13107);
  // 0 and sizes below it are kept as given, each answering the size before.
  EXPECT_EQ(SendMessageW(track_, TBM_SETPAGESIZE, 0, 0), 13107);
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), 0);
  EXPECT_EQ(SendMessageW(track_, TBM_SETPAGESIZE, 0, -5), 0);
  EXPECT_EQ(SendMessageW(track_, TBM_GETPAGESIZE, 0, 0), -5);
  struct Case {
    LPARAM page;
    int start;
    int key;
    int expected;
  } const cases[] = {
      {INT_MAX, 30000, VK_NEXT, 32767},
      {INT_MAX, -30000, VK_PRIOR, -32768},
      {LPARAM(INT_MAX) + 5, 1, VK_NEXT, 32767},
      {LPARAM(INT_MAX) + 5, 1, VK_PRIOR, -32768},
  };
  SetFocus(track_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    SendMessageW(track_, TBM_SETPAGESIZE, 0, c.page);
    SendMessageW(track_, TBM_SETPOS, TRUE, c.start);
    input::pressKey(c.key);
    platform::pumpUntilIdle();
    EXPECT_EQ(pos(), c.expected);
  }
  // A page click with the huge page too.
  SendMessageW(track_, TBM_SETPOS, TRUE, 0);
  input::click(formX + trackX + trackW - 8, formY + trackY + trackH / 2);
  platform::pumpUntilIdle();
  EXPECT_EQ(pos(), 32767);
  // A position far outside an int is clamped, not cut to its low bits.
  SendMessageW(track_, TBM_SETPOS, TRUE, LPARAM(0x100000000LL) + 5);
  EXPECT_EQ(pos(), 32767);
}

}  // namespace
