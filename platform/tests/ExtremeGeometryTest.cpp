// Huge sizes and extreme coordinates from callers: top-level windows are clamped to twice the
// virtual screen (and what a cairo surface holds) and still paint; places, placements,
// regions and drawing calls take any int without a signed overflow (the sanitizer build stops
// on one) and without a long stall.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

using platform::headless::pixel;

// Three nested offsets of this size plus one such extent come to 1 << 29, which leaves room under
// the 1 << 30 bound asserted for nested windows.
constexpr int limit = 1 << 27;
// 1024 x 768 headless screen: twice that is the largest top-level window.
constexpr int maxWidth = 2048, maxHeight = 1536;

// Values sit on both sides of the edges: INT_MIN has no positive counterpart while INT_MIN + 1 has
// one, 32767 and 32768 straddle the signed 16-bit range, and the limit is passed by one in each
// direction.
const int extremes[] = {INT_MIN, INT_MIN + 1, -limit - 1, -32000,    -1,          0,
                        32767,   32768,       65535,      limit + 1, INT_MAX - 1, INT_MAX};

// Every window made through the fixture is recorded, so a test that stops at a failed ASSERT still
// leaves none behind for the next one.
class ExtremeGeometry : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::install(); }
  void TearDown() override {
    // Handles may already be dead here: a test can destroy its own window, and destroying a parent
    // takes its children along, which come later in the list.
    for (HWND w : made_)
      if (IsWindow(w))
        DestroyWindow(w);
    platform::pumpUntilIdle();
  }
  HWND make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr) {
    HWND w = CreateWindowExW(0, u"STATIC", u"", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    made_.push_back(w);
    return w;
  }
  // Outer size, frame included, because the clamp is checked on the whole window and not on its
  // client area.
  static SIZE sizeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  std::vector<HWND> made_;
};

TEST_F(ExtremeGeometry, HugeTopLevelWindowsAreClampedAndStillPaint) {
  struct Style {
    const char* name;
    DWORD style;
  };
  const Style styles[] = {
      {"framed", WS_OVERLAPPEDWINDOW}, {"fixed frame", WS_CAPTION | WS_SYSMENU}, {"popup", WS_POPUP}};
  const int sizes[] = {32767, 32768, 40000, 65535, 65536, INT_MAX};
  for (const Style& s : styles) {
    for (int size : sizes) {
      SCOPED_TRACE(testing::Message() << s.name << " " << size);
      HWND w = make(s.style | WS_VISIBLE, 0, 0, size, size);
      ASSERT_NE(w, nullptr);
      SIZE made = sizeOf(w);
      EXPECT_LE(made.cx, maxWidth);
      EXPECT_LE(made.cy, maxHeight);
      platform::pumpUntilIdle();
      // CLR_INVALID means there is no pixel to read at that point, so this checks that the clamped
      // window really has a surface.
      EXPECT_NE(pixel(w, 1, 1), CLR_INVALID) << "no pixels";
      // The same through every call that sizes a window.
      ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, size, size, SWP_NOZORDER | SWP_NOMOVE));
      EXPECT_LE(sizeOf(w).cx, maxWidth);
      ASSERT_TRUE(MoveWindow(w, 10, 10, size, size, TRUE));
      EXPECT_LE(sizeOf(w).cy, maxHeight);
      WINDOWPLACEMENT p{};
      p.length = sizeof p;
      ASSERT_TRUE(GetWindowPlacement(w, &p));
      // With the origin at 0, right and bottom are the requested width and height themselves, so
      // this asks for the same size as the calls above.
      p.rcNormalPosition = RECT{0, 0, size, size};
      p.showCmd = SW_SHOWNORMAL;
      ASSERT_TRUE(SetWindowPlacement(w, &p));
      made = sizeOf(w);
      EXPECT_LE(made.cx, maxWidth);
      EXPECT_LE(made.cy, maxHeight);
      platform::pumpUntilIdle();
      // The last pixel of the bottom right corner shows that the surface covers the full clamped
      // size, not just its beginning.
      EXPECT_NE(pixel(w, made.cx - 1, made.cy - 1), CLR_INVALID);
      // Destroyed in each round, so that the 18 combinations of style and size never pile up as
      // large surfaces.
      DestroyWindow(w);
    }
  }
}

TEST_F(ExtremeGeometry, ExtremePlacesOfWindowsStayWithinTheCoordinateLimit) {
  HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND grandchild = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child);
  for (int v : extremes) {
    SCOPED_TRACE(v);
    for (HWND w : {top, child, grandchild}) {
      // The value serves as position and size at once, so negative sizes are covered too. Parents
      // go first, so each child is placed inside a parent that is already extreme.
      ASSERT_TRUE(SetWindowPos(w, nullptr, v, v, v, v, SWP_NOZORDER | SWP_NOACTIVATE));
      RECT r;
      GetWindowRect(w, &r);
      for (LONG c : {r.left, r.top, r.right, r.bottom}) {
        EXPECT_GE(c, -(1 << 30));  // the limit, summed over three levels at most
        EXPECT_LE(c, 1 << 30);
      }
      POINT pt{v, v};
      ClientToScreen(w, &pt);
      ScreenToClient(w, &pt);
      // Dividing by -2 flips the sign without overflowing: INT_MIN gives 1073741824, whereas plain
      // negation would not fit an int.
      POINT pts[2] = {{v, v / -2}, {0, 0}};
      // The top window maps to its child and the others map to the top, so source and target
      // always differ.
      MapWindowPoints(w, top == w ? child : top, pts, 2);
      RECT any{v, v, v, v};
      InvalidateRect(w, &any, TRUE);
      ValidateRect(w, &any);
      ScrollWindowEx(w, v, v, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    }
    // Back to ordinary places, so the placement below and the next value don't start from the last
    // extreme.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 10, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SetWindowPos(child, nullptr, 5, 5, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE));
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    ASSERT_TRUE(GetWindowPlacement(top, &p));
    // For INT_MIN the width would be 1073741824 + 2147483648 = 3221225472, more than an int holds;
    // for positive values left lies beyond right.
    p.rcNormalPosition = RECT{v, v / 3, v / -2, INT_MAX};
    EXPECT_TRUE(SetWindowPlacement(top, &p));
    platform::pumpUntilIdle();
    // The results of these rectangle calls are not looked at; what counts is that v + v and the
    // growth by v are computed without trapping.
    RECT r{v, v, v, v};
    OffsetRect(&r, v, v);
    InflateRect(&r, v, v);
    r = RECT{v, v, v, v};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE);
  }
  // Still a working window afterwards.
  ASSERT_TRUE(SetWindowPos(top, nullptr, 10, 10, 300, 200, SWP_NOZORDER));
  platform::pumpUntilIdle();
  EXPECT_NE(pixel(top, 150, 100), CLR_INVALID);
}

TEST_F(ExtremeGeometry, RegionsAndDrawingTakeAnyCoordinate) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  platform::pumpUntilIdle();
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  // Runs every drawing and region call once with coordinates derived from v. Return values are
  // ignored, since many of these shapes are empty, inverted or far outside the surface.
  const auto one = [&](HDC dc, int v) {
    // At most a third of the int range, so -w below is always representable; INT_MIN gives
    // 715827882.
    int w = v / -3;  // a second value of another sign and size
    int nv = v == INT_MIN ? INT_MAX : -v;
    // Often inverted: 65535 gives left 65535, top -21845, right 21845, bottom 65535.
    RECT r{v, w, -w, v};
    FillRect(dc, &r, brush);
    FrameRect(dc, &r, brush);
    // BF_ADJUST shrinks the rectangle it is given, so a copy keeps r unchanged for the calls that
    // follow.
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
    DrawFocusRect(dc, &r);
    MoveToEx(dc, v, w, nullptr);
    LineTo(dc, -w, v);
    LineTo(dc, v, v);
    LineTo(dc, 3, v);
    Rectangle(dc, v, w, nv, -w);
    PatBlt(dc, v, w, v, w, PATINVERT);
    PatBlt(dc, v, v, INT_MAX, INT_MAX, BLACKNESS);
    SetPixel(dc, v, w, RGB(1, 2, 3));
    GetPixel(dc, w, v);
    PtVisible(dc, v, w);
    RectVisible(dc, &r);
    TextOutW(dc, v, w, u"far away", 8);
    RECT text = r;
    DrawTextW(dc, u"far away", 8, &text, DT_WORDBREAK);
    HDC memory = CreateCompatibleDC(dc);
    BitBlt(dc, v, w, v, INT_MAX, memory, w, v, SRCCOPY);
    DeleteDC(memory);
    TRIVERTEX vx[2] = {{v, w, 0, 0, 0, 0}, {-w, v, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, vx, 2, &g, 1, GRADIENT_FILL_RECT_H);
    // Setting and then offsetting by v asks for an origin of 2 * v, and the fill and line after it
    // go through both shifted origins.
    SetWindowOrgEx(dc, v, w, nullptr);
    OffsetWindowOrgEx(dc, v, v, nullptr);
    SetViewportOrgEx(dc, w, v, nullptr);
    OffsetViewportOrgEx(dc, v, v, nullptr);
    FillRect(dc, &r, brush);
    LineTo(dc, w, w);
    // Origins are put back so that the region calls below work in plain coordinates again.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    HRGN a = CreateRectRgn(v, w, nv, INT_MAX);
    HRGN b = CreateRectRgnIndirect(&r);
    // Four moves ask for 4 * v in total, far past the int range for the outermost values.
    for (int i = 0; i < 4; ++i)
      OffsetRgn(a, v, v);
    CombineRgn(b, a, b, RGN_OR);
    // The widest rectangle there is: its width of 4294967295 does not fit an int. The XOR then
    // uses one region as both source and target.
    SetRectRgn(b, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    CombineRgn(a, a, b, RGN_XOR);
    RECT box;
    GetRgnBox(a, &box);
    PtInRegion(a, v, w);
    FillRgn(dc, a, brush);
    FrameRgn(dc, b, brush, INT_MAX, INT_MAX);
    SelectClipRgn(dc, a);
    FillRect(dc, &r, brush);
    // A null region removes the clip, so later drawing on this DC is not cut off by it.
    SelectClipRgn(dc, nullptr);
    DeleteObject(a);
    DeleteObject(b);
  };
  for (int v : extremes) {
    SCOPED_TRACE(v);
    HDC dc = GetDC(top);
    ASSERT_NE(dc, nullptr);
    one(dc, v);
    ReleaseDC(top, dc);
    // The second pass draws on the DC of the whole screen instead of a window's.
    HDC screen = GetDC(nullptr);
    one(screen, v);
    ReleaseDC(nullptr, screen);
  }
  DeleteObject(brush);
  // The window still draws where it should.
  HDC dc = GetDC(top);
  // SetPixel returns the colour it set, and the window's own pixels are then read back, so
  // leftover clips or origins would show up here.
  EXPECT_EQ(SetPixel(dc, 5, 5, RGB(255, 0, 0)), RGB(255, 0, 0));
  ReleaseDC(top, dc);
  EXPECT_EQ(pixel(top, 5, 5), RGB(255, 0, 0));
}

}  // namespace
