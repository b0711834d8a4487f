// Painting on the headless display: a tree of windows with coloured class backgrounds checked
// by pixel probes and through a PNG snapshot read back by libpng (via cairo), the order of
// paint messages, synchronous updates, clipping of children, nothing painted inside a minimised
// window until it is restored, and monitors.
#include <cairo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MessageTrace.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace {

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF green = RGB(0, 160, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// Puts up a headless display and one window class for each background, and leaves creation,
// placement and destruction messages out of the log, so the tables below list little but painting.
// A test keeps its top-level window in top_, which TearDown destroys.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    Log::get().reset();
    trace::registerClass(u"red", CreateSolidBrush(red));
    trace::registerClass(u"green", CreateSolidBrush(green));
    trace::registerClass(u"blue", CreateSolidBrush(blue));
    // A class background can be a system colour index plus one in place of a brush handle; the one
    // added keeps index 0 apart from "no brush".
    trace::registerClass(u"face", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_3DFACE + 1)));
    // No brush, so the default procedure has nothing to erase with.
    trace::registerClass(u"canvas");
    Log::get().ignore(WM_WINDOWPOSCHANGING);
    Log::get().ignore(WM_WINDOWPOSCHANGED);
    Log::get().ignore(WM_SHOWWINDOW);
    Log::get().ignore(WM_NCCREATE);
    Log::get().ignore(WM_NCCALCSIZE);
    Log::get().ignore(WM_CREATE);
    Log::get().ignore(WM_NCDESTROY);
    Log::get().ignore(WM_DESTROY);
  }
  void TearDown() override {
    // Destroying top_ takes its children along, so a_ and b_ need no call. Log::react may still
    // hold the test's lambda here, with its captured locals gone; that is why those handlers check
    // for WM_PAINT before they touch a capture.
    if (top_)
      DestroyWindow(top_);
    Log::get().reset();
  }
  // A 200 x 150 popup at (100, 100), red; a green child over a blue one that clips siblings.
  void makeTree() {
    // Created hidden and shown only once both children exist, so the first paint covers the whole
    // tree. SW_SHOWNA shows it without activating it.
    top_ = trace::create("top", u"red", WS_POPUP, nullptr, 100, 100, 200, 150);
    a_ = trace::create("a", u"green", WS_CHILD | WS_VISIBLE, top_, 10, 10, 60, 40);
    b_ = trace::create("b", u"blue", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, top_, 40, 30, 60, 40);
    ShowWindow(top_, SW_SHOWNA);
  }
  HWND top_ = nullptr;
  HWND a_ = nullptr;
  HWND b_ = nullptr;
};

struct Probe {
  int x, y;
  COLORREF color;
};
// Points in window coordinates of top_. Child a covers x 10 to 69 and y 10 to 49, b covers x 40 to
// 99 and y 30 to 69, so (50, 40) lies in both and (90, 60) only in b.
const Probe treeProbes[] = {
    {5, 5, red},      // the parent's background
    {20, 20, green},  // a
    {90, 60, blue},   // b outside a
    {50, 40, green},  // where they overlap, a (above) wins
    {150, 120, red},  //
    {199, 149, red},  // last pixel
};

// Showing the windows only marks them invalid; the pixels are there once the queue has been
// pumped.
TEST_F(PaintTest, WindowTreeShowsClassBackgroundsInZOrder) {
  makeTree();
  platform::pumpUntilIdle();
  for (const Probe& p : treeProbes)
    EXPECT_EQ(platform::headless::pixel(top_, p.x, p.y), p.color) << p.x << "," << p.y;
  EXPECT_EQ(platform::headless::pixel(a_, 0, 0), green);  // window coordinates of a child
  // The window is 200 wide, so its columns run from 0 to 199 and 200 is the first one outside.
  EXPECT_EQ(platform::headless::pixel(top_, 200, 0), CLR_INVALID);
}

TEST_F(PaintTest, SnapshotWritesThePixelsAsPng) {
  makeTree();
  platform::pumpUntilIdle();
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/platform-snapshot-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/tree.png";
  ASSERT_TRUE(platform::headless::snapshot(top_, path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns a surface in an error state, not null, so the status must be checked
  // before the pixels are read.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 200);
  EXPECT_EQ(cairo_image_surface_get_height(png), 150);
  const unsigned char* data = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png);
  for (const Probe& p : treeProbes) {
    // Rows are stride bytes apart, which may be more than width * 4, and a pixel takes 4 bytes:
    // (90, 60) lies at 60 * stride + 360.
    std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + p.y * stride + p.x * 4);
    // Cairo keeps red in bits 16 to 23 and blue in the low byte, while a COLORREF has red lowest,
    // so the channels are taken apart and repacked.
    EXPECT_EQ(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), p.color) << p.x << "," << p.y;
  }
  cairo_surface_destroy(png);
  // A child alone.
  std::string childPath = std::string(dir) + "/b.png";
  ASSERT_TRUE(platform::headless::snapshot(b_, childPath));
  png = cairo_image_surface_create_from_png(childPath.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(png), 60);
  cairo_surface_destroy(png);
  // rmdir removes only an empty directory, so both files go first.
  unlink(path.c_str());
  unlink(childPath.c_str());
  rmdir(dir);
}

// Small surfaces and large ones (those lie in memory of their own) show the same pixels out to
// the last one, and keep showing them as a window grows and shrinks across every size.
TEST_F(PaintTest, SurfacesOfEverySizeShowTheirPixelsToTheLastOne) {
  struct Size {
    int width, height;
  };
  // At 4 bytes a pixel, 511 x 512 takes 1,046,528 bytes, 2,048 short of a megabyte, and 512 x 512
  // takes exactly 1,048,576, so the two stand on either side of that border.
  const Size surfaceSizes[] = {
      {200, 150},  {511, 512},    // just under a megabyte of pixels
      {512, 512},  {700, 500},    // the main window's size
      {1021, 767}, {1500, 1100},  // several huge pages
      {400, 700},                 // a narrower stride over more rows
  };
  // Starts smaller than every size in the table, so the first step already has to grow the window.
  top_ = trace::create("top", u"red", WS_POPUP, nullptr, 0, 0, 10, 10);
  a_ = trace::create("a", u"green", WS_CHILD | WS_VISIBLE, top_, 0, 0, 1, 1);
  ShowWindow(top_, SW_SHOWNA);
  const unsigned count = sizeof surfaceSizes / sizeof *surfaceSizes;
  // Sizes going up in the first round, down in the second.
  for (unsigned step = 0; step < 2 * count; ++step) {
    // With 7 sizes, steps 0 to 6 take entries 0 to 6, and steps 7 to 13 take entries 6 down to 0.
    const Size& z = surfaceSizes[step < count ? step : 2 * count - 1 - step];
    SetWindowPos(top_, nullptr, 0, 0, z.width, z.height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The green child covers the bottom-right pixel.
    SetWindowPos(a_, nullptr, z.width - 1, z.height - 1, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    platform::pumpUntilIdle();
    EXPECT_EQ(platform::headless::pixel(top_, 0, 0), red) << z.width << "x" << z.height;
    EXPECT_EQ(platform::headless::pixel(top_, z.width / 2, z.height / 2), red) << z.width << "x" << z.height;
    EXPECT_EQ(platform::headless::pixel(top_, z.width - 1, 0), red) << z.width << "x" << z.height;
    EXPECT_EQ(platform::headless::pixel(top_, 0, z.height - 1), red) << z.width << "x" << z.height;
    // At 200 x 150 the child sits at (199, 149), so green there shows that the last row and column
    // are both stored and painted; the other corners stay red.
    EXPECT_EQ(platform::headless::pixel(top_, z.width - 1, z.height - 1), green)
        << z.width << "x" << z.height;
    EXPECT_EQ(platform::headless::pixel(top_, z.width, z.height - 1), CLR_INVALID)
        << z.width << "x" << z.height;
  }
  // A snapshot of a large window reads its pixels out to the last one too.
  char dir[] = "/tmp/platform-bigsurface-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/big.png";
  // A size the table does not have. The child is not moved this time: it stays at (199, 149),
  // where the last step, 200 x 150, put it.
  SetWindowPos(top_, nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  platform::pumpUntilIdle();
  ASSERT_TRUE(platform::headless::snapshot(top_, path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 900);
  EXPECT_EQ(cairo_image_surface_get_height(png), 700);
  const unsigned char* data = cairo_image_surface_get_data(png);
  std::uint32_t last =
      *reinterpret_cast<const std::uint32_t*>(data + 699 * cairo_image_surface_get_stride(png) + 899 * 4);
  // The mask drops the top byte, which is no colour. Red is expected because the green child no
  // longer covers the last corner.
  EXPECT_EQ(last & 0xFFFFFF, 0xFF0000u);
  cairo_surface_destroy(png);
  unlink(path.c_str());
  rmdir(dir);
}

TEST_F(PaintTest, PaintComesParentFirstWithEraseFromBeginPaint) {
  makeTree();
  // Drops what creating and showing the tree recorded, so the table starts at the first retrieved
  // WM_PAINT.
  Log::get().clear();
  platform::pumpUntilIdle();
  // Siblings paint from the bottom up, b before a. WM_PAINT comes from the queue and so is Posted;
  // the erase is sent by the BeginPaint inside DefWindowProcW and so carries DefProc.
  expectSequence("first paint", {
                                    {"top", WM_PAINT, Posted},
                                    {"top", WM_ERASEBKGND, DefProc},
                                    {"b", WM_PAINT, Posted},
                                    {"b", WM_ERASEBKGND, DefProc},
                                    {"a", WM_PAINT, Posted},
                                    {"a", WM_ERASEBKGND, DefProc},
                                });
  platform::pumpUntilIdle();
  // The paints validated their windows, so a second pump finds no WM_PAINT to make.
  expectSequence("nothing left to paint", {});
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceWithTheInvalidRectangle) {
  makeTree();
  platform::pumpUntilIdle();
  RECT painted{};
  // Takes over WM_PAINT to look at the paint rectangle and the clip of its DC, which must agree;
  // other messages go on to the default procedure.
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT)
      return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    painted = ps.rcPaint;
    RECT clip;
    GetClipBox(ps.hdc, &clip);
    EXPECT_TRUE(EqualRect(&clip, &ps.rcPaint));
    EndPaint(hwnd, &ps);
    return 0;
  };
  Log::get().clear();
  RECT r{5, 6, 25, 16};
  // FALSE asks for no erase, which is why the table below has no WM_ERASEBKGND.
  InvalidateRect(a_, &r, FALSE);
  UpdateWindow(a_);
  // No Posted flag: UpdateWindow sends WM_PAINT straight to the procedure, before any message is
  // retrieved.
  expectSequence("update", {{"a", WM_PAINT}});
  EXPECT_TRUE(EqualRect(&painted, &r));
  platform::pumpUntilIdle();
  expectSequence("validated", {});
}

TEST_F(PaintTest, AnInvalidationMadeWhilePaintingIsPaintedAgain) {
  makeTree();
  platform::pumpUntilIdle();
  // An animation: each paint asks for the next frame until three are drawn.
  struct Case {
    const char* name;
    bool beginPaint;  // whether the handler validates through BeginPaint first
  };
  for (const Case& c : {Case{"with BeginPaint", true}}) {
    int frames = 0;
    Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT || hwnd != a_)
        return std::nullopt;
      if (c.beginPaint) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
      }
      // Comes after BeginPaint, which clears the update region and would swallow an earlier
      // invalidation. Paints 1 and 2 each ask for another, paint 3 does not, so the pump comes to
      // rest at three frames.
      if (++frames < 3) {
        RECT next{0, 0, 5, 5};
        InvalidateRect(hwnd, &next, FALSE);
      }
      return 0;
    };
    Log::get().clear();
    InvalidateRect(a_, nullptr, FALSE);
    platform::pumpUntilIdle();
    EXPECT_EQ(frames, 3) << c.name;
    RECT left;
    EXPECT_FALSE(GetUpdateRect(a_, &left, FALSE)) << c.name;
    // UpdateWindow keeps what was invalidated during its paint for the queue as well.
    frames = 1;
    InvalidateRect(a_, nullptr, FALSE);
    UpdateWindow(a_);
    // Counting restarted at 1, so the one paint UpdateWindow sends makes 2 and invalidates again.
    // UpdateWindow does not loop on that; the rectangle stays pending until the pump paints frame
    // 3.
    EXPECT_EQ(frames, 2) << c.name;
    EXPECT_TRUE(GetUpdateRect(a_, &left, FALSE)) << c.name;
    platform::pumpUntilIdle();
    EXPECT_EQ(frames, 3) << c.name;
  }
}

// A window whose WM_PAINT leaves its region invalid is asked again at every retrieval, and its
// children wait: they paint after their parent, never over a parent still to paint.
TEST_F(PaintTest, AnUnpaintedParentIsAskedAgainBeforeItsChildren) {
  makeTree();
  platform::pumpUntilIdle();
  bool validate = false;
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Only the parent's WM_PAINT is held back, and only until validate is set; from then on the
    // default procedure paints and validates it.
    if (m != WM_PAINT || hwnd != top_ || validate)
      return std::nullopt;
    return 0;  // handled, but nothing painted
  };
  InvalidateRect(top_, nullptr, TRUE);
  Log::get().clear();
  MSG msg;
  // A fixed number of retrievals, because the region stays invalid and the queue would go on
  // producing WM_PAINT without end.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
  }
  expectSequence("still invalid", {
                                      {"top", WM_PAINT, Posted},
                                      {"top", WM_PAINT, Posted},
                                      {"top", WM_PAINT, Posted},
                                  });
  validate = true;
  platform::pumpUntilIdle();
  // Only the parent was invalidated, but it lacks WS_CLIPCHILDREN, so the area under its children
  // was invalidated in them too and they repaint after it. The erase asked for earlier was still
  // pending until this first BeginPaint.
  expectSequence("painted at last", {
                                        {"top", WM_PAINT, Posted},
                                        {"top", WM_ERASEBKGND, DefProc},
                                        {"b", WM_PAINT, Posted},
                                        {"b", WM_ERASEBKGND, DefProc},
                                        {"a", WM_PAINT, Posted},
                                        {"a", WM_ERASEBKGND, DefProc},
                                    });
}

// Redrawing the frame with the client at once: WM_PAINT comes first, and its BeginPaint draws
// the frame and erases.
TEST_F(PaintTest, RedrawingFrameAndClientNowPaintsThroughBeginPaint) {
  // The border gives the window a frame to draw, so that a WM_NCPAINT can be expected.
  top_ = trace::create("top", u"red", WS_POPUP | WS_BORDER | WS_VISIBLE, nullptr, 100, 100, 200, 150);
  platform::pumpUntilIdle();
  Log::get().clear();
  // RDW_UPDATENOW paints before the call returns, so the table is checked without pumping and its
  // WM_PAINT is not Posted.
  RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  expectSequence("redraw now", {
                                   {"top", WM_PAINT},
                                   {"top", WM_NCPAINT, DefProc},
                                   {"top", WM_ERASEBKGND, DefProc},
                               });
  platform::pumpUntilIdle();
  expectSequence("nothing left", {});
}

// Records on its own with the default arrival, so its entries carry neither Posted nor DefProc
// even when the message was dispatched; the tables for "parent" rely on that. It fills the whole
// client area whatever rcPaint says, leaving it to the clip of the DC to spare the children.
LRESULT CALLBACK blackPainter(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  Log::get().record(hwnd, m, w, l);
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

TEST_F(PaintTest, ParentsNeverPaintOverChildren) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = blackPainter;
  wc.lpszClassName = u"black";
  RegisterClassW(&wc);
  struct Case {
    DWORD style;
    bool childRepaints;
  };
  // With WS_CLIPCHILDREN the child's area is cut out of the parent's painting and the child hears
  // nothing. Without it the parent paints over the child, which must then repaint itself. Both
  // ways end with the same pixels.
  for (Case c : {Case{WS_CLIPCHILDREN, false}, Case{0, true}}) {
    top_ = trace::create("parent", u"black", WS_POPUP | c.style, nullptr, 0, 0, 100, 100);
    HWND child = trace::create("child", u"green", WS_CHILD | WS_VISIBLE, top_, 20, 20, 30, 30);
    ShowWindow(top_, SW_SHOWNA);
    platform::pumpUntilIdle();
    Log::get().clear();
    InvalidateRect(top_, nullptr, TRUE);
    platform::pumpUntilIdle();
    if (c.childRepaints) {
      expectSequence("parent over child", {{"parent", WM_PAINT},
                                           {"parent", WM_ERASEBKGND},
                                           {"child", WM_PAINT, Posted},
                                           {"child", WM_ERASEBKGND, DefProc}});
    } else {
      expectSequence("parent clips child", {{"parent", WM_PAINT}, {"parent", WM_ERASEBKGND}});
    }
    // The child covers 20 to 49 both ways, so (30, 30) lies inside it and (5, 5) on the parent.
    EXPECT_EQ(platform::headless::pixel(top_, 30, 30), green);
    EXPECT_EQ(platform::headless::pixel(child, 0, 0), green);
    EXPECT_EQ(platform::headless::pixel(top_, 5, 5), black);
    DestroyWindow(top_);
    // Each round makes its own window; null keeps TearDown from destroying the last one again.
    top_ = nullptr;
  }
}

TEST_F(PaintTest, WithoutABrushTheEraseIsLeftToThePainter) {
  top_ = trace::create("canvas", u"canvas", WS_POPUP, nullptr, 0, 0, 50, 50);
  BOOL erase = FALSE;
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT)
      return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    // fErase stays set when WM_ERASEBKGND was answered with 0, as the default procedure does for a
    // class without a brush.
    erase = ps.fErase;
    EndPaint(hwnd, &ps);
    return 0;
  };
  ShowWindow(top_, SW_SHOWNA);
  platform::pumpUntilIdle();
  EXPECT_TRUE(erase);
}

TEST_F(PaintTest, SystemColourBrushesFollowTheColourTable) {
  top_ = trace::create("face", u"face", WS_POPUP, nullptr, 0, 0, 40, 40);
  ShowWindow(top_, SW_SHOWNA);
  platform::pumpUntilIdle();
  EXPECT_EQ(platform::headless::pixel(top_, 1, 1), GetSysColor(COLOR_3DFACE));
  int index = COLOR_3DFACE;
  COLORREF pink = RGB(255, 0, 255);
  COLORREF old = GetSysColor(COLOR_3DFACE);
  Log::get().clear();
  SetSysColors(1, &index, &pink);
  // The message is sent during SetSysColors, so it is in the log, without Posted, before anything
  // is pumped.
  expectSequence("told", {{"face", WM_SYSCOLORCHANGE}});
  // The test asks for the repaint itself. The class names a colour index, not a fixed brush, so
  // the erase picks up the new entry.
  InvalidateRect(top_, nullptr, TRUE);
  platform::pumpUntilIdle();
  EXPECT_EQ(platform::headless::pixel(top_, 1, 1), pink);
  // The colour table outlives the window, so the old value goes back for the tests that follow.
  SetSysColors(1, &index, &old);
}

// Paints its client area in the colour of the moment and counts its paints.
COLORREF colourNow = green;
int colourPaints = 0;
// A plain callback can capture nothing, so its colour and count live at file scope and the test
// sets them before use. It records nothing in the log.
LRESULT CALLBACK colourProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH brush = CreateSolidBrush(colourNow);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  ++colourPaints;
  return 0;
}

TEST_F(PaintTest, NothingInsideAMinimisedWindowPaintsUntilItIsRestored) {
  // A minimised window has no client area: what changes inside it is painted once it is
  // restored, with the state of that moment, and not unseen in between.
  WNDCLASSW wc{};
  wc.lpfnWndProc = colourProc;
  wc.lpszClassName = u"colour";
  RegisterClassW(&wc);
  colourNow = green;
  top_ = trace::create("top", u"red", WS_OVERLAPPEDWINDOW, nullptr, 100, 100, 200, 150);
  HWND child = CreateWindowExW(0, u"colour", u"", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, top_, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(child);
  ShowWindow(top_, SW_SHOWNA);
  platform::pumpUntilIdle();
  POINT at{20, 20};
  // Turns the child's (20, 20) into a screen point. Taking away the window's corner then gives the
  // window coordinates pixel() wants, with the frame and caption included.
  MapWindowPoints(child, nullptr, &at, 1);
  RECT frame;
  GetWindowRect(top_, &frame);
  EXPECT_EQ(platform::headless::pixel(top_, at.x - frame.left, at.y - frame.top), green);
  ShowWindow(top_, SW_MINIMIZE);
  platform::pumpUntilIdle();
  ASSERT_TRUE(IsIconic(top_));
  // Forgets the paints from before the window was minimised.
  colourPaints = 0;
  // Two changes, each tried both through the queue and through UpdateWindow, so that neither way
  // can paint unseen.
  for (COLORREF c : {blue, black}) {
    colourNow = c;
    InvalidateRect(child, nullptr, TRUE);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    platform::pumpUntilIdle();
    UpdateWindow(child);
  }
  EXPECT_EQ(colourPaints, 0) << "painted while minimised";
  ShowWindow(top_, SW_RESTORE);
  platform::pumpUntilIdle();
  // The two invalidations come out as a single paint, in black, the colour set last; blue is never
  // drawn.
  EXPECT_EQ(colourPaints, 1);
  GetWindowRect(top_, &frame);
  // The screen point was taken before minimising and still hits the child because restoring brings
  // the window back to its old place.
  EXPECT_EQ(platform::headless::pixel(top_, at.x - frame.left, at.y - frame.top), black);
  // A class cannot be unregistered while it has windows, so the tree goes here and not in
  // TearDown.
  DestroyWindow(top_);
  top_ = nullptr;
  UnregisterClassW(u"colour", nullptr);
}

TEST_F(PaintTest, MonitorsComeFromTheDisplay) {
  // Replaces the display from SetUp with two monitors, each given as its full rectangle, its work
  // area and whether it is the primary one. The second starts 100 pixels higher, so the virtual
  // screen begins at a negative y.
  platform::headless::install({
      {{0, 0, 1024, 768}, {0, 0, 1024, 738}, true},
      {{1024, -100, 2304, 924}, {1024, -100, 2304, 924}, false},
  });
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
  EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -100);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
  // The virtual screen is the box around both monitors, from y = -100 to 924, so 1024 high.
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 924 + 100);
  struct Case {
    RECT rect;
    DWORD flags;
    int monitor;  // -1 none
  };
  // The rectangle from 1000 to 1200 has 24 columns on the first monitor and 176 on the second.
  // Those that touch no monitor show what each default flag gives: none, the nearest or the
  // primary.
  const Case cases[] = {
      {{10, 10, 20, 20}, MONITOR_DEFAULTTONULL, 0},
      {{1000, 0, 1200, 10}, MONITOR_DEFAULTTONULL, 1},  // most of it on the second
      {{5000, 5000, 5001, 5001}, MONITOR_DEFAULTTONULL, -1},
      {{5000, 0, 5001, 1}, MONITOR_DEFAULTTONEAREST, 1},
      {{-500, 300, -499, 301}, MONITOR_DEFAULTTONEAREST, 0},
      {{5000, 0, 5001, 1}, MONITOR_DEFAULTTOPRIMARY, 0},
  };
  for (const Case& c : cases) {
    HMONITOR m = MonitorFromRect(&c.rect, c.flags);
    if (c.monitor < 0) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    // GetMonitorInfoW goes by the size in the first field, so it must be filled in before the
    // call.
    MONITORINFO info{sizeof info, {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(m, &info));
    EXPECT_EQ(info.dwFlags == MONITORINFOF_PRIMARY, c.monitor == 0) << c.rect.left;
    // The left edge, 0 or 1024, tells which of the two monitors was returned.
    EXPECT_EQ(info.rcMonitor.left, c.monitor == 0 ? 0 : 1024) << c.rect.left;
    if (c.monitor == 0) {
      EXPECT_EQ(info.rcWork.bottom, 738);
    }
  }
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  // The desktop window spans the virtual screen, not just the primary monitor, so its top is -100
  // and its right edge 2304.
  EXPECT_EQ(desktop.top, -100);
  EXPECT_EQ(desktop.right, 2304);
}

}  // namespace
