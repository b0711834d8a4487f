// Pixel tables for the GDI primitives on memory contexts: lines with the end point excluded,
// rectangle outlines, edges, XOR and NOT raster operations, focus rectangles, pattern brush
// origins, gradients, origins and clipping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Win32.h"

namespace {

// Draws GDI primitives into small off-screen bitmaps and compares the pixels with tables or
// computed expectations. Canvas owns the context and bitmap for a test and starts out white, so
// anything not white counts as drawn. Raster operation tests instead take a snapshot over a
// non-uniform background and require a second drawing to restore it. Pens and brushes belong to
// the tests, which put a stock pen back before deleting a pen they selected. System colours are
// shared outside the canvas, so the edge test saves and restores them.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// A memory context over a white colour bitmap of the given size.
class Canvas {
 public:
  // The bitmap is selected before clearing because FillRect draws into whatever the context holds,
  // and the displaced bitmap is kept for the destructor.
  Canvas(int width, int height) : width_(width), height_(height) {
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    clear(white);
  }
  ~Canvas() {
    // The order is fixed: the bitmap has to leave the context before it can be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
  }
  HDC dc() const { return dc_; }
  void clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, width_, height_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
  // Rows follow one another from the top, so pixel (x, y) is at y * width + x. Tests index their
  // snapshots this way.
  std::vector<COLORREF> pixels() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        all.push_back(at(x, y));
    return all;
  }
  // The pixels that are not white, as (x, y) pairs.
  std::vector<POINT> marked() const {
    std::vector<POINT> found;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (at(x, y) != white)
          found.push_back(POINT{x, y});
    return found;
  }

 private:
  int width_, height_;
  HDC screen_, dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

struct LineCase {
  POINT from, to;
};
// Directions are paired because leaving out the end point makes a line differ from its reverse by
// one pixel at each end.
const LineCase lineCases[] = {
    {{2, 5}, {12, 5}},   // horizontal, left to right
    {{12, 5}, {2, 5}},   // right to left
    {{5, 2}, {5, 14}},   // vertical down
    {{5, 14}, {5, 2}},   // up
    {{1, 1}, {11, 11}},  // diagonal
    {{11, 1}, {1, 11}},  // anti-diagonal
    {{0, 0}, {15, 4}},   // shallow
    {{3, 15}, {6, 0}},   // steep, upward
    {{7, 7}, {7, 7}},    // a point: nothing
};

TEST(GdiPixelTest, LineToExcludesItsEndPointAtAnySlope) {
  for (const LineCase& c : lineCases) {
    SCOPED_TRACE(testing::Message() << "(" << c.from.x << ", " << c.from.y << ") to (" << c.to.x << ", "
                                    << c.to.y << ")");
    Canvas canvas(16, 16);
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    ASSERT_TRUE(MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr));
    ASSERT_TRUE(LineTo(canvas.dc(), c.to.x, c.to.y));
    // A line marks one pixel per step along its longer axis. From (3, 15) to (6, 0) that is max(3,
    // 15) = 15 pixels, and equal end points give 0.
    int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    EXPECT_EQ(canvas.marked().size(), std::size_t(steps));
    EXPECT_EQ(canvas.at(c.to.x, c.to.y), white);
    if (steps) {
      EXPECT_EQ(canvas.at(c.from.x, c.from.y), black);
    }
    // The current position moves to the end point even though that pixel is not drawn, and the
    // next LineTo starts there.
    POINT now;
    GetCurrentPositionEx(canvas.dc(), &now);
    EXPECT_EQ(now.x, c.to.x);
    EXPECT_EQ(now.y, c.to.y);
  }
}

TEST(GdiPixelTest, RectangleLinesTouchOnlyTheOuterRowsAndColumns) {
  Canvas canvas(12, 7);
  HDC dc = canvas.dc();
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // The outline the toolkit draws inside (0, 0, 10, 5).
  MoveToEx(dc, 0, 0, nullptr);
  // Each line omits its last pixel and the next one draws it as its start, so the corners have no
  // gaps. The final line stops short of (0, 0), which the first already drew. The far sides are at
  // 9 and 4 because the bounds 10 and 5 are exclusive.
  LineTo(dc, 9, 0);
  LineTo(dc, 9, 4);
  LineTo(dc, 0, 4);
  LineTo(dc, 0, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) {
      bool inside = x <= 9 && y <= 4;
      bool edge = inside && (x == 0 || x == 9 || y == 0 || y == 4);
      EXPECT_EQ(canvas.at(x, y), edge ? black : white) << x << ", " << y;
    }
}

// TL colours belong to the top and left sides, BR to the bottom and right. The adjusted rectangle
// is what remains inside: each line drawn on a side moves that side by one pixel.
struct EdgeCase {
  const char* name;
  UINT edge, flags;
  int outerTL, outerBR, innerTL, innerBR;  // system colour indices; -1: not drawn (white)
  RECT adjusted;
};
const EdgeCase edgeCases[] = {
    {"sunken",
     EDGE_SUNKEN,
     BF_RECT,
     COLOR_3DSHADOW,
     COLOR_3DHIGHLIGHT,
     COLOR_3DDKSHADOW,
     COLOR_3DLIGHT,
     {2, 2, 18, 10}},
    {"raised",
     EDGE_RAISED,
     BF_RECT,
     COLOR_3DLIGHT,
     COLOR_3DDKSHADOW,
     COLOR_3DHIGHLIGHT,
     COLOR_3DSHADOW,
     {2, 2, 18, 10}},
    {"etched",
     EDGE_ETCHED,
     BF_RECT,
     COLOR_3DSHADOW,
     COLOR_3DHIGHLIGHT,
     COLOR_3DHIGHLIGHT,
     COLOR_3DSHADOW,
     {2, 2, 18, 10}},
    {"sunken outer", BDR_SUNKENOUTER, BF_RECT, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, -1, -1, {1, 1, 19, 11}},
    {"raised inner", BDR_RAISEDINNER, BF_RECT, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, -1, -1, {1, 1, 19, 11}},
    {"etched top only", EDGE_ETCHED, BF_TOP, COLOR_3DSHADOW, -1, COLOR_3DHIGHLIGHT, -1, {0, 2, 20, 12}},
};

TEST(GdiPixelTest, DrawEdgeUsesTheThreeDColoursPerStyle) {
  // Distinct colours, so that every side tells which colour it took.
  INT indices[5] = {COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DFACE};
  COLORREF saved[5],
      test[5] = {RGB(10, 10, 10), RGB(250, 250, 240), RGB(40, 0, 0), RGB(0, 200, 0), RGB(0, 0, 100)};
  // The current colours are read before SetSysColors replaces them, so the end of the test can put
  // them back.
  for (int i = 0; i < 5; ++i)
    saved[i] = GetSysColor(indices[i]);
  SetSysColors(5, indices, test);
  for (const EdgeCase& c : edgeCases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(20, 12);
    RECT r{0, 0, 20, 12};
    // BF_ADJUST makes DrawEdge shrink r to the interior. For the etched top alone, two lines move
    // the top to 2 and leave the other sides.
    ASSERT_TRUE(DrawEdge(canvas.dc(), &r, c.edge, c.flags | BF_ADJUST));
    auto color = [](int index) { return index < 0 ? white : GetSysColor(index); };
    EXPECT_EQ(canvas.at(5, 0), color(c.outerTL));   // top
    EXPECT_EQ(canvas.at(5, 11), color(c.outerBR));  // bottom
    EXPECT_EQ(canvas.at(5, 1), color(c.innerTL));
    EXPECT_EQ(canvas.at(5, 10), color(c.innerBR));
    // Left and right are sampled when the flags include the left side. In the table those rows use
    // BF_RECT, so the right side is drawn too.
    if (c.flags & BF_LEFT) {
      EXPECT_EQ(canvas.at(0, 5), color(c.outerTL));
      EXPECT_EQ(canvas.at(19, 5), color(c.outerBR));
    }
    EXPECT_EQ(canvas.at(10, 6), white);  // the middle is left alone
    EXPECT_EQ(r.left, c.adjusted.left);
    EXPECT_EQ(r.top, c.adjusted.top);
    EXPECT_EQ(r.right, c.adjusted.right);
    EXPECT_EQ(r.bottom, c.adjusted.bottom);
  }
  SetSysColors(5, indices, saved);
}

// Something that is not uniform, so that a raster operation has something to undo.
void scribble(HDC dc) {
  // The six rectangles overlap and step by (5, 3). The last spans 25 to 37 by 15 to 24, which fits
  // a 40 x 24 canvas and is clipped on a smaller one.
  for (int i = 0; i < 6; ++i) {
    HBRUSH b = CreateSolidBrush(RGB(40 * i, 255 - 30 * i, 17 * i));
    RECT r{i * 5, i * 3, i * 5 + 12, i * 3 + 9};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
}

TEST(GdiPixelTest, XorAndNotDrawnTwiceRestoreThePixels) {
  for (int mode : {R2_XORPEN, R2_NOT}) {
    Canvas canvas(40, 24);
    scribble(canvas.dc());
    std::vector<COLORREF> before = canvas.pixels();
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    SelectObject(canvas.dc(), pen);
    // SetROP2 returns the previous mode, which in a new context is R2_COPYPEN.
    EXPECT_EQ(SetROP2(canvas.dc(), mode), R2_COPYPEN);
    for (int pass = 0; pass < 2; ++pass) {
      // The table's insertion mark: three lines and two ticks.
      for (int y = 8; y <= 10; ++y) {
        MoveToEx(canvas.dc(), 2, y, nullptr);
        LineTo(canvas.dc(), 37, y);
      }
      for (int x : {2, 36}) {
        // The ticks cross the ends of the three lines, so those pixels are inverted twice within
        // one pass. Both operations are their own inverse, so the second pass still restores
        // everything.
        MoveToEx(canvas.dc(), x, 7, nullptr);
        LineTo(canvas.dc(), x, 12);
      }
      if (pass == 0) {
        EXPECT_NE(canvas.pixels(), before);
        // (20, 9) lies on the middle line and away from the ticks, so exactly one operation has
        // touched it after the first pass.
        COLORREF was = before[9 * 40 + 20], now = canvas.at(20, 9);
        // The complement also sets the byte above the 24 colour bits, so it is masked off before
        // comparing.
        COLORREF want = mode == R2_NOT ? (~was & 0xFFFFFF) : (was ^ GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(now, want);
      }
    }
    EXPECT_EQ(canvas.pixels(), before);
    // The pen has to be selected out first, or DeleteObject would refuse it.
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(GdiPixelTest, FocusRectangleIsDottedAndUndoesItself) {
  Canvas canvas(30, 20);
  scribble(canvas.dc());
  std::vector<COLORREF> before = canvas.pixels();
  RECT r{3, 4, 25, 15};
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &r));
  int changed = 0;
  // The right bound is exclusive, so the columns run from 3 to 24. Comparing with the snapshot
  // counts altered pixels whatever the background colour.
  for (int x = 3; x < 25; ++x)
    changed += canvas.at(x, 4) != before[4 * 30 + x];
  EXPECT_EQ(changed, 11);  // every other pixel of the 22 along the top
  EXPECT_EQ(canvas.at(10, 10), before[10 * 30 + 10]);
  // The focus rectangle is drawn by inversion, so the same call with the same rectangle removes
  // it.
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &r));
  EXPECT_EQ(canvas.pixels(), before);
}

TEST(GdiPixelTest, PatternBrushTilesFromTheBrushOrigin) {
  // 8 x 8 monochrome: the left half of each row is 1 (background), the right half 0 (text); the
  // first byte of each 16-bit row holds the bits.
  static const WORD rows[8] = {0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0};
  // The word 0x00F0 is stored low byte first, giving F0 and a zero padding byte, so pixels 0 to 3
  // are 1 bits.
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bits);
  ASSERT_TRUE(DeleteObject(bits));  // the brush keeps its own copy
  const COLORREF text = RGB(200, 0, 0), back = RGB(0, 0, 200);
  for (int origin : {0, 3, 8, 13}) {
    SCOPED_TRACE(origin);
    Canvas canvas(24, 4);
    SetTextColor(canvas.dc(), text);
    SetBkColor(canvas.dc(), back);
    POINT old;
    ASSERT_TRUE(SetBrushOrgEx(canvas.dc(), origin, 0, &old));
    EXPECT_EQ(old.x, 0);
    RECT r{0, 0, 24, 4};
    ASSERT_TRUE(FillRect(canvas.dc(), &r, brush));
    for (int x = 0; x < 24; ++x) {
      // C++ remainders can be negative, hence the added 8. At x = 0 with origin 3, -3 becomes 5,
      // which is in the text half. Origin 8 looks like 0, and 13 like 5.
      int px = ((x - origin) % 8 + 8) % 8;
      EXPECT_EQ(canvas.at(x, 2), px < 4 ? back : text) << x;
    }
  }
  DeleteObject(brush);
}

TEST(GdiPixelTest, GradientRunsFromTheFirstToTheLastColumn) {
  Canvas canvas(64, 8);
  // Vertex colours have 16 bits per channel, and the high byte is what reaches the pixel: 0x1000
  // becomes 0x10.
  TRIVERTEX v[2] = {{0, 0, 0x1000, 0x8000, 0xFF00, 0}, {64, 8, 0xF000, 0x8000, 0x0000, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(canvas.at(0, 3), RGB(0x10, 0x80, 0xFF));
  // Column 32 is halfway. Red is (0x1000 + 0xF000) / 2 = 0x8000, or 0x80, and blue is 0xFF00 / 2 =
  // 0x7F80, which truncates to 0x7F.
  EXPECT_EQ(canvas.at(32, 3), RGB(0x80, 0x80, 0x7F));
  COLORREF last = canvas.at(63, 3);
  // The second vertex is at 64, one past the last column, so column 63 stops at 63/64 of the way:
  // red 0xEC80 and blue 0x03FC, not quite the end colour.
  EXPECT_GE(GetRValue(last), 0xEC);
  EXPECT_LE(GetBValue(last), 0x04);
  for (int x = 1; x < 64; ++x) {
    EXPECT_GE(GetRValue(canvas.at(x, 3)), GetRValue(canvas.at(x - 1, 3)));
  }
  ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_V));
  // Run vertically, the first row has the start colour at any column.
  EXPECT_EQ(canvas.at(40, 0), RGB(0x10, 0x80, 0xFF));
  // Vertex index 2 is out of range for an array of two, so the call must fail.
  GRADIENT_RECT bad{0, 2};
  EXPECT_FALSE(GradientFill(canvas.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(GdiPixelTest, OriginsMoveDrawingAndClipQueries) {
  Canvas canvas(40, 40);
  HDC dc = canvas.dc();
  POINT old;
  ASSERT_TRUE(OffsetWindowOrgEx(dc, 5, 5, &old));
  ASSERT_TRUE(OffsetViewportOrgEx(dc, 20, 0, nullptr));
  // Logical (10, 10) lands at device (10 - 5 + 20, 10 - 5).
  RECT r{10, 10, 12, 12};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.at(10, 10), black);  // reading is logical too
  EXPECT_EQ(canvas.at(12, 10), white);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The clip box is the 40 x 40 device area in logical units: x is device - 20 + 5, giving -15 to
  // 25, and y is device + 5, giving 5 to 45.
  EXPECT_EQ(box.left, -15);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 25);
  EXPECT_EQ(box.bottom, 45);
  EXPECT_TRUE(PtVisible(dc, -15, 5));
  EXPECT_FALSE(PtVisible(dc, 25, 5));
  RECT outside{25, 0, 30, 4}, across{20, 20, 30, 30};
  EXPECT_FALSE(RectVisible(dc, &outside));
  EXPECT_TRUE(RectVisible(dc, &across));
  HRGN clip = CreateRectRgn(0, 0, 10, 10);  // device units
  EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  // The clip region stays in device units while queries are logical. (0, 10) maps to device (15,
  // 5), outside the 10 x 10 clip, and (-15, 5) maps to device (0, 0), inside it.
  EXPECT_FALSE(PtVisible(dc, 0, 10));
  EXPECT_TRUE(PtVisible(dc, -15, 5));
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  DeleteObject(clip);
  // With both origins back at zero, logical and device coordinates agree, so the earlier fill can
  // be checked where it really landed: device columns 25 and 26.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(canvas.at(25, 5), black);
  EXPECT_EQ(canvas.at(27, 5), white);
  EXPECT_EQ(canvas.at(24, 4), white);
}

TEST(GdiPixelTest, WidePensAndTheNullPen) {
  Canvas canvas(20, 20);
  HPEN wide = CreatePen(PS_SOLID, 3, black);
  SelectObject(canvas.dc(), wide);
  MoveToEx(canvas.dc(), 2, 10, nullptr);
  LineTo(canvas.dc(), 18, 10);
  // A width of 3 is centred on the line, covering rows 9 to 11 for a line at y = 10.
  EXPECT_EQ(canvas.at(5, 9), black);
  EXPECT_EQ(canvas.at(5, 11), black);
  EXPECT_EQ(canvas.at(5, 12), white);
  canvas.clear(white);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  LineTo(canvas.dc(), 2, 2);
  EXPECT_TRUE(canvas.marked().empty());
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(wide);
}

}  // namespace
