// Contexts of windows that cannot be seen: a hidden window, a hidden child, a child of a hidden
// parent, a shown window of size 0 and a message-only window all answer GetDC with a context on
// which measuring gives what it gives on a shown window, and drawing touches no pixel.
#include <gtest/gtest.h>

#include <string>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

using platform::headless::pixel;

constexpr COLORREF red = RGB(255, 0, 0);

// Results of the three measuring calls, taken once on a shown window and then compared field by
// field with those of each unseen one.
struct Measure {
  SIZE extent{};
  TEXTMETRICW metrics{};
  int charWidth = 0;
};

// What a control does before its first show: select the font and measure.
bool measure(HDC dc, Measure* out) {
  static const std::u16string text = u"Preferred size \u00FCber";
  if (!SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)))
    return false;
  // The chain stops at the first call that fails, leaving later fields untouched, so callers
  // assert on the result before reading them.
  return GetTextExtentPoint32W(dc, text.data(), int(text.size()), &out->extent) &&
         GetTextMetricsW(dc, &out->metrics) && GetCharWidth32W(dc, u'W', u'W', &out->charWidth);
}

class MeasuringDc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  }
  void SetUp() override {
    platform::headless::install();
    shown_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(shown_, nullptr);
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    // These go before shown_, the parent of some of them. A child whose parent stands earlier in
    // the list is gone already when its turn comes; its DestroyWindow then just fails, and the
    // result is ignored.
    for (HWND w : made_)
      DestroyWindow(w);
    DestroyWindow(shown_);
  }
  HWND make(DWORD style, int x, int y, int width, int height, HWND parent) {
    HWND w =
        CreateWindowExW(0, u"STATIC", u"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    made_.push_back(w);
    return w;
  }
  HWND shown_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(MeasuringDc, WindowsThatCannotBeSeenMeasureAsShownOnesAndDrawNothing) {
  Measure want;
  HDC reference = GetDC(shown_);
  ASSERT_NE(reference, nullptr);
  // The reference is taken before any unseen window exists, and every case is held to these
  // figures.
  ASSERT_TRUE(measure(reference, &want));
  ReleaseDC(shown_, reference);

  HWND hiddenParent = make(WS_POPUP, 300, 300, 100, 100, nullptr);
  struct Case {
    const char* name;
    HWND window;
    HWND shownAround;  // a shown window whose pixels cover the case's place (null: none)
    POINT probe;       // in shownAround's window coordinates
  };
  // Each probe lies where the window would draw. The hidden child at 20,20, sized 50 by 20, covers
  // 25,25 of shown_; a window of size 0 covers nothing, so its own origin is probed.
  const Case cases[] = {
      {"hidden top-level", make(WS_POPUP, 10, 10, 50, 20, nullptr), shown_, {5, 5}},
      {"hidden child", make(WS_CHILD, 20, 20, 50, 20, shown_), shown_, {25, 25}},
      {"child of a hidden parent", make(WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, hiddenParent), nullptr, {}},
      {"shown 0x0 top-level", make(WS_POPUP | WS_VISIBLE, 10, 10, 0, 0, nullptr), shown_, {0, 0}},
      {"shown 0x0 child", make(WS_CHILD | WS_VISIBLE, 30, 30, 0, 0, shown_), shown_, {30, 30}},
      {"message-only", make(0, 0, 0, 10, 10, HWND_MESSAGE), nullptr, {}},
  };
  platform::pumpUntilIdle();
  for (const Case& c : cases) {
    ASSERT_NE(c.window, nullptr) << c.name;
    // Sampled before any drawing, to be compared after all three kinds of context have been tried.
    // The 0 is a filler that is not read when there is no window around.
    COLORREF before = c.shownAround ? pixel(c.shownAround, c.probe.x, c.probe.y) : 0;
    using Getter = HDC (*)(HWND);
    // Lambdas without captures convert to plain function pointers, which gives the three calls one
    // signature although GetDCEx takes more arguments.
    const Getter getters[] = {
        [](HWND w) { return GetDC(w); },
        [](HWND w) { return GetWindowDC(w); },
        [](HWND w) { return GetDCEx(w, nullptr, DCX_CLIPCHILDREN); },
    };
    for (Getter get : getters) {
      SetLastError(0);
      HDC dc = get(c.window);
      ASSERT_NE(dc, nullptr) << c.name << ": last error " << GetLastError();
      EXPECT_EQ(WindowFromDC(dc), c.window) << c.name;
      Measure got;
      ASSERT_TRUE(measure(dc, &got)) << c.name;
      EXPECT_EQ(got.extent.cx, want.extent.cx) << c.name;
      EXPECT_EQ(got.extent.cy, want.extent.cy) << c.name;
      EXPECT_EQ(got.metrics.tmHeight, want.metrics.tmHeight) << c.name;
      EXPECT_EQ(got.metrics.tmAscent, want.metrics.tmAscent) << c.name;
      EXPECT_EQ(got.metrics.tmAveCharWidth, want.metrics.tmAveCharWidth) << c.name;
      EXPECT_EQ(got.charWidth, want.charWidth) << c.name;
      RECT box;
      // An empty clip region is what keeps drawing off the screen: even the rectangle of 2000 by
      // 2000 below has no visible part, and SetPixel answers CLR_INVALID instead of the colour.
      EXPECT_EQ(GetClipBox(dc, &box), NULLREGION) << c.name;
      RECT all{-1000, -1000, 1000, 1000};
      EXPECT_FALSE(RectVisible(dc, &all)) << c.name;
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EXPECT_EQ(SetPixel(dc, 0, 0, red), CLR_INVALID) << c.name;
      TextOutW(dc, 0, 0, u"xx", 2);
      EXPECT_EQ(ReleaseDC(c.window, dc), 1) << c.name;
    }
    if (c.shownAround) {
      EXPECT_EQ(pixel(c.shownAround, c.probe.x, c.probe.y), before)
          << c.name << ": drawing reached the screen";
    }
  }
}

TEST_F(MeasuringDc, AShownWindowStillDrawsAfterItWasMeasuredHidden) {
  HWND w = make(WS_POPUP, 10, 10, 40, 30, nullptr);
  // Taking and releasing a context while the window is hidden is the point here: the empty clip of
  // that moment must not cling to the window once it is shown.
  HDC early = GetDC(w);
  ASSERT_NE(early, nullptr);
  ReleaseDC(w, early);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  platform::pumpUntilIdle();
  // A fresh context is fetched after the show and the pump, and its clip must now be one plain
  // rectangle.
  HDC dc = GetDC(w);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(SetPixel(dc, 3, 4, red), red);
  ReleaseDC(w, dc);
  // Read back from the window itself, since the answer of SetPixel alone would not prove that the
  // pixel arrived.
  EXPECT_EQ(pixel(w, 3, 4), red);
}

}  // namespace
