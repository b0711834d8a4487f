// GDI in windows: scrolling a client area plus the repaint of the uncovered strip equals a
// full repaint, a parent that clips its children never blits over them, window contexts that
// cover the frame, contexts narrowed by a region, and a narrowed clip read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/WinClipRgn.h"
#include "platform/headless/Headless.h"

namespace {

using platform::headless::pixel;

int scrollY = 0;  // content offsets of the scrolling window
int scrollX = 0;
int headerHeight = 17;  // 0: the whole client area is content
RECT lastPaint{};

// Rows of 15 pixels under a header, in colours that depend on the content position,
// with a vertical rule every 37 content pixels: what a table paints.
LRESULT CALLBACK rowsProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  lastPaint = ps.rcPaint;
  RECT client;
  GetClipBox(dc, &client);
  RECT header{0, 0, 400, headerHeight};
  FillRect(dc, &header, GetSysColorBrush(COLOR_3DFACE));
  for (int y = headerHeight; y < 300; ++y) {
    int row = (y - headerHeight + scrollY) / 15;
    HBRUSH b = CreateSolidBrush(RGB((row * 40) & 0xFF, (row * 90) & 0xFF, 255 - ((row * 25) & 0xFF)));
    RECT line{0, y, 400, y + 1};
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int x = -(scrollX % 37); x < 400; x += 37) {
    MoveToEx(dc, x, headerHeight, nullptr);
    LineTo(dc, x, 300);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

class GdiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = rowsProc;
      wc.lpszClassName = u"gdi rows";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    if (window_)
      DestroyWindow(window_);
  }
  std::vector<COLORREF> shown(HWND w, int width, int height) {
    std::vector<COLORREF> all;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        all.push_back(pixel(w, x, y));
    return all;
  }
  HWND window_ = nullptr;
};

struct ScrollCase {
  const char* name;
  int dx, dy;
  bool belowHeader;  // scroll only the rows, as a table does
  RECT strip;        // what is left to paint
};
const ScrollCase scrollCases[] = {
    {"one row down the content", 0, -15, false, {0, 135, 200, 150}},
    {"back up", 0, 15, false, {0, 0, 200, 15}},
    {"rows only", 0, -15, true, {0, 135, 200, 150}},
    {"columns", -10, 0, true, {190, 17, 200, 150}},
};

TEST_F(GdiWindowTest, ScrollingPlusTheStripsRepaintEqualsAFullRepaint) {
  for (const ScrollCase& c : scrollCases) {
    SCOPED_TRACE(c.name);
    scrollX = scrollY = 15;
    headerHeight = c.belowHeader ? 17 : 0;
    window_ = CreateWindowExW(0, u"gdi rows", u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
    platform::pumpUntilIdle();
    scrollY -= c.dy;
    scrollX -= c.dx;
    RECT rows{0, 17, 200, 150};
    RECT strip{};
    int kind = ScrollWindowEx(window_, c.dx, c.dy, c.belowHeader ? &rows : nullptr,
                              c.belowHeader ? &rows : nullptr, nullptr, &strip, SW_INVALIDATE | SW_ERASE);
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&strip, &c.strip));
    RECT update;
    ASSERT_TRUE(GetUpdateRect(window_, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &c.strip));
    UpdateWindow(window_);
    EXPECT_TRUE(EqualRect(&lastPaint, &c.strip));
    std::vector<COLORREF> scrolled = shown(window_, 200, 150);
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
    EXPECT_EQ(lastPaint.bottom, 150);
    EXPECT_EQ(shown(window_, 200, 150), scrolled);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(GdiWindowTest, ScrollingCarriesTheInvalidPartAlong) {
  scrollX = scrollY = 0;
  headerHeight = 17;
  window_ = CreateWindowExW(0, u"gdi rows", u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                            nullptr, nullptr);
  platform::pumpUntilIdle();
  RECT pending{20, 100, 40, 110};
  InvalidateRect(window_, &pending, FALSE);
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(window_, 0, -30, nullptr, nullptr, uncovered, nullptr, 0), SIMPLEREGION);
  RECT box;
  GetRgnBox(uncovered, &box);
  RECT wantBox{0, 120, 200, 150};
  EXPECT_TRUE(EqualRect(&box, &wantBox));
  // Without SW_INVALIDATE only the moved pending part is invalid.
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window_, &update, FALSE));
  RECT moved{20, 70, 40, 80};
  EXPECT_TRUE(EqualRect(&update, &moved));
  DeleteObject(uncovered);
  EXPECT_EQ(ScrollWindowEx(reinterpret_cast<HWND>(std::uintptr_t(0x7777)), 0, 1, nullptr, nullptr, nullptr,
                           nullptr, 0),
            ERROR_REGION);
}

LRESULT CALLBACK blitterProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  // Paints through a back buffer of the whole client area, as a buffered widget does.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP buffer = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(mem, buffer);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &client, blue);
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(buffer);
  DeleteObject(blue);
  DeleteDC(mem);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(GdiWindowTest, AParentThatClipsChildrenNeverBlitsOverThem) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = blitterProc;
  wc.lpszClassName = u"gdi blitter";
  RegisterClassW(&wc);
  WNDCLASSW green{};
  green.lpfnWndProc = DefWindowProcW;
  green.lpszClassName = u"gdi green";
  green.hbrBackground = CreateSolidBrush(RGB(0, 160, 0));
  RegisterClassW(&green);
  window_ = CreateWindowExW(0, u"gdi blitter", u"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 100, 80, nullptr,
                            nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"gdi green", u"", WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, window_, nullptr,
                               nullptr, nullptr);
  ShowWindow(window_, SW_SHOWNA);
  platform::pumpUntilIdle();
  // The parent paints again after its child: the child must still show.
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  EXPECT_EQ(pixel(window_, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(pixel(window_, 25, 25), RGB(0, 160, 0));
  EXPECT_EQ(pixel(window_, 49, 49), RGB(0, 160, 0));
  EXPECT_EQ(pixel(window_, 50, 50), RGB(0, 0, 255));
  (void)child;
}

TEST_F(GdiWindowTest, WindowContextsCoverTheFrame) {
  window_ = CreateWindowExW(0, u"gdi rows", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 60, 40, nullptr,
                            nullptr, nullptr, nullptr);
  platform::pumpUntilIdle();
  RECT client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 58);  // a one-pixel border on each side
  HDC whole = GetWindowDC(window_);
  ASSERT_NE(whole, nullptr);
  RECT box;
  EXPECT_EQ(GetClipBox(whole, &box), SIMPLEREGION);
  RECT wantWhole{0, 0, 60, 40};
  EXPECT_TRUE(EqualRect(&box, &wantWhole));
  EXPECT_EQ(SetPixel(whole, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
  ReleaseDC(window_, whole);
  EXPECT_EQ(pixel(window_, 0, 0), RGB(255, 0, 0));
  HDC inner = GetDC(window_);
  EXPECT_EQ(GetClipBox(inner, &box), SIMPLEREGION);
  RECT wantClient{0, 0, 58, 38};
  EXPECT_TRUE(EqualRect(&box, &wantClient));
  SetPixel(inner, 0, 0, RGB(0, 255, 0));
  EXPECT_EQ(SetPixel(inner, -1, -1, RGB(0, 255, 0)), CLR_INVALID);  // the frame is not the client's
  ReleaseDC(window_, inner);
  EXPECT_EQ(pixel(window_, 1, 1), RGB(0, 255, 0));
  // A region in screen coordinates narrows a frame context: the top-left 10 x 5 of the window.
  HRGN part = CreateRectRgn(100, 50, 110, 55);
  HDC narrowed = GetDCEx(window_, part, DCX_WINDOW | DCX_INTERSECTRGN);
  ASSERT_NE(narrowed, nullptr);
  EXPECT_EQ(GetClipBox(narrowed, &box), SIMPLEREGION);
  RECT wantPart{0, 0, 10, 5};
  EXPECT_TRUE(EqualRect(&box, &wantPart));
  ReleaseDC(window_, narrowed);
  EXPECT_TRUE(DeleteObject(part));
  // The screen context: valid, draws nothing, covers the screen.
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  RECT any{0, 0, 10, 10};
  EXPECT_EQ(FillRect(screen, &any, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(WindowFromDC(screen), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(GdiWindowTest, AClipReadBackSelectsTheSameClipAgain) {
  // A framed parent that clips its child: the client's device origin is not the surface's, and
  // what the parent may touch has a hole.
  window_ = CreateWindowExW(0, u"gdi rows", u"", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                            62, 42, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"gdi rows", u"", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, window_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  platform::pumpUntilIdle();
  HDC dc = GetDC(window_);
  ASSERT_NE(dc, nullptr);
  HRGN read = CreateRectRgn(1, 2, 3, 4);
  EXPECT_EQ(GetClipRgn(dc, read), 0) << "nothing narrows a new context";
  RECT box;
  GetRgnBox(read, &box);
  EXPECT_EQ(box.left, 1) << "the region is left alone";

  HRGN narrow = CreateRectRgn(5, 5, 40, 30);  // device units
  SelectClipRgn(dc, narrow);
  // Origins do not move a clip read back in device units.
  SetWindowOrgEx(dc, 3, 7, nullptr);
  ASSERT_EQ(GetClipRgn(dc, read), 1);
  EXPECT_EQ(GetRgnBox(read, &box), COMPLEXREGION);
  RECT want{5, 5, 40, 30};
  EXPECT_TRUE(EqualRect(&box, &want));
  struct Probe {
    int x, y;
    bool inside;
  } probes[] = {{5, 5, true},   {39, 29, true},  {40, 29, false},
                {4, 10, false}, {12, 12, false}, {9, 12, true}};
  for (Probe const& p : probes)
    EXPECT_EQ(bool(PtInRegion(read, p.x, p.y)), p.inside) << p.x << "," << p.y;

  // Reset, then selected again: the same clip as before.
  SelectClipRgn(dc, nullptr);
  GetRgnBox(read, &box);
  EXPECT_TRUE(EqualRect(&box, &want)) << "the copy read is the caller's";
  HRGN again = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, again), 0);
  SelectClipRgn(dc, read);
  for (Probe const& p : probes)
    EXPECT_EQ(bool(PtVisible(dc, p.x + 3, p.y + 7)), p.inside) << p.x << "," << p.y;

  EXPECT_EQ(GetClipRgn(nullptr, read), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetClipRgn(dc, nullptr), -1);
  EXPECT_EQ(GetClipRgn(dc, static_cast<HRGN>(GetStockObject(BLACK_PEN))), -1);
  ReleaseDC(window_, dc);
  for (HRGN r : {read, narrow, again})
    EXPECT_TRUE(DeleteObject(r));
}

}  // namespace
