// GDI objects and contexts: selection answers, deletion of selected objects, bitmaps and DIBs in
// their layouts, BitBlt, regions, and the failures bad handles and headers meet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/CairoDc.h"
#include "platform/Win32.h"

namespace {

// Exercises the GDI object and context calls through their Win32 entry points and judges them by
// return values, last errors and pixels read back. Most tests build a Memory, select a bitmap into
// its context, draw or copy, and compare GetPixel with expected colours. One ownership rule runs
// through them: an object selected into a context cannot be deleted, so tests select the former
// object back, or delete the context, before deleting their own. Tables drive the DIB layouts,
// region modes and refused headers.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// The member order matters, since dc is created from screen and members are initialised in
// declaration order. A test that deletes dc itself must store a new context there, because the
// destructor deletes whatever dc then holds.
struct Memory {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ~Memory() {
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
};

TEST(GdiObjectTest, SelectObjectAnswersWhatWasSelectedBefore) {
  Memory m;
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The first selection of each kind reveals the defaults of a new context: black pen, white brush
  // and system font.
  EXPECT_EQ(SelectObject(m.dc, red), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(m.dc, blue), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(m.dc, OBJ_PEN), red);
  EXPECT_EQ(GetCurrentObject(m.dc, OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
  // Selected objects cannot be deleted; once selected out they can.
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(blue));
  // Putting the stock pen back returns red and releases it, which is what lets the next deletion
  // succeed.
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(BLACK_PEN)), red);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), 0u);
  // Deleting the context lets go of what it held.
  DeleteDC(m.dc);
  // Gives the destructor of Memory a live context to delete in place of the one just destroyed.
  m.dc = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(DeleteObject(blue));
  // Stock objects are never deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  // DeleteObject reports success for a stock object but leaves it usable, so the handle still has
  // its type.
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

TEST(GdiObjectTest, BitmapsGoIntoOneMemoryContextAtATime) {
  Memory m;
  HDC other = CreateCompatibleDC(m.screen);
  HBITMAP b = CreateCompatibleBitmap(m.screen, 4, 4);
  // Keeps the bitmap the new context started with. Selecting it again later is how b is freed for
  // the other context.
  HGDIOBJ first = SelectObject(m.dc, b);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetObjectType(first), DWORD(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(other, b), nullptr);  // selected twice
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(SelectObject(m.dc, b), b);  // again into the same context: no change
  // A window context takes no bitmap.
  EXPECT_EQ(SelectObject(m.screen, b), nullptr);
  EXPECT_EQ(SelectObject(m.dc, first), b);
  EXPECT_NE(SelectObject(other, b), nullptr);
  // Deleting the context releases b without selecting it out, so the deletion that follows
  // succeeds.
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(m.dc), DWORD(OBJ_MEMDC));
  EXPECT_EQ(GetObjectType(m.screen), DWORD(OBJ_DC));
}

TEST(GdiObjectTest, CompatibleBitmapOfAFreshMemoryContextIsMonochrome) {
  Memory m;
  // A new memory context holds a 1-bit bitmap, and compatibility follows the selected bitmap, not
  // the screen the context was made from.
  HBITMAP mono = CreateCompatibleBitmap(m.dc, 8, 8);
  HBITMAP colour = CreateCompatibleBitmap(m.screen, 8, 8);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  ASSERT_EQ(GetObjectW(colour, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 8);
  // With a null buffer GetObjectW answers the size needed instead of copying.
  EXPECT_EQ(GetObjectW(colour, 0, nullptr), int(sizeof(BITMAP)));
  DeleteObject(mono);
  DeleteObject(colour);
}

TEST(GdiObjectTest, MonochromeBitmapRowsArePaddedToSixteenBits) {
  // 17 bits take 3 bytes, padded to 4.
  const BYTE bits[8] = {0x80, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80};
  // Row 0 is 80 01 80 00 and row 1 is 00 00 00 80. The final 80 falls on bit 24 of the second row,
  // beyond the width of 17, so it is padding and no pixel shows it.
  HBITMAP b = CreateBitmap(17, 2, 1, 1, bits);
  ASSERT_NE(b, nullptr);
  Memory m;
  SelectObject(m.dc, b);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), white);  // 1 bits are white
  EXPECT_EQ(GetPixel(m.dc, 1, 0), black);
  EXPECT_EQ(GetPixel(m.dc, 15, 0), white);  // last bit of the second byte
  EXPECT_EQ(GetPixel(m.dc, 16, 0), white);  // first bit of the third byte
  EXPECT_EQ(GetPixel(m.dc, 0, 1), black);   // the second row starts at byte 4
  EXPECT_EQ(GetPixel(m.dc, 16, 1), black);
  DeleteDC(m.dc);
  m.dc = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(DeleteObject(b));
}

// A negative height means top-down storage. The expected colours are listed by visible position,
// so pixel (x, y) is at y * width + x whichever way the rows are stored.
struct DibCase {
  const char* name;
  int width, height, bpp;
  std::vector<BYTE> bits;
  std::vector<COLORREF> expected;  // top row first
};
// RGBQUAD stores blue, green, red, so entry 1, {0, 0, 255, 0}, is red and entry 3 is blue.
const RGBQUAD palette[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
constexpr COLORREF pk = RGB(0, 0, 0), pr = RGB(255, 0, 0), pg = RGB(0, 255, 0), pb = RGB(0, 0, 255);
// Rows are padded to 4 bytes. In 4-bit data 0x12, 0x30 gives indices 1, 2, 3, or red, green, blue.
// In the 8-bit row, index 9 lies past the four colours and is expected as black. In the 1-bit row,
// 0x55 alternates 0 and 1, and the top bit of 0x80 supplies the ninth pixel. The 24-bit pixels are
// blue, green, red bytes.
const DibCase dibCases[] = {
    // 4-bit, odd width, bottom-up: the last stored row is the top one; high nibble first.
    {"4-bit odd width bottom-up", 3, 2, 4, {0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0}, {pb, pg, pr, pr, pg, pb}},
    {"4-bit top-down", 3, -2, 4, {0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0}, {pr, pg, pb, pb, pg, pr}},
    {"8-bit", 5, 1, 8, {0, 1, 2, 3, 9, 0, 0, 0}, {pk, pr, pg, pb, pk}},
    {"1-bit", 9, 1, 1, {0x55, 0x80, 0, 0}, {pk, pr, pk, pr, pk, pr, pk, pr, pr}},
    {"24-bit", 2, 1, 24, {0, 0, 255, 255, 0, 0, 0, 0}, {pr, pb}},
};

TEST(GdiObjectTest, DeviceIndependentBitmapsInTheirLayouts) {
  for (const DibCase& c : dibCases) {
    SCOPED_TRACE(c.name);
    // BITMAPINFO declares a single colour, so this struct lays four directly behind the header,
    // and the 4 near the end of the initialiser is the matching biClrUsed.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[4];
    } info{{sizeof(BITMAPINFOHEADER), c.width, c.height, 1, WORD(c.bpp), BI_RGB, 0, 0, 0, 4, 0},
           {palette[0], palette[1], palette[2], palette[3]}};
    Memory m;
    HBITMAP b = CreateDIBitmap(m.screen, &info.h, CBM_INIT, c.bits.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    HGDIOBJ old = SelectObject(m.dc, b);
    int rows = std::abs(c.height);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(GetPixel(m.dc, x, y), c.expected[y * c.width + x]) << x << ", " << y;
    // The bitmap must leave the context first, or DeleteObject would refuse it.
    SelectObject(m.dc, old);
    DeleteObject(b);
  }
}

TEST(GdiObjectTest, DibSectionBitsAreInTheHeadersRowOrder) {
  for (LONG height : {3, -3}) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    Memory m;
    HBITMAP b = CreateDIBSection(m.screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<std::uint32_t*>(bits);
    // A 32-bit DIB pixel has red above green above blue, the reverse of COLORREF, so blue is 0xFF
    // here but 0xFF0000 as a COLORREF.
    px[0] = 0xFF0000FF;  // first stored row, first pixel: blue
    HGDIOBJ old = SelectObject(m.dc, b);
    int y = height > 0 ? 2 : 0;  // bottom-up memory starts with the bottom row
    EXPECT_EQ(GetPixel(m.dc, 0, y), RGB(0, 0, 255));
    SetPixel(m.dc, 1, y, RGB(255, 0, 0));
    // The mask drops the top byte, which is not part of the colour.
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xFF0000u);
    // cairo through the context reaches the same memory.
    cairo_t* cr = platform::cairoForDc(m.dc);
    ASSERT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    // 2 - y is the opposite end of the three rows: 0 when y is 2, and 2 when y is 0. In both
    // layouts that is the last stored row, whose first pixel is px[4] at two pixels per row.
    cairo_rectangle(cr, 0, 2 - y, 1, 1);
    cairo_fill(cr);
    // The flush makes cairo finish pending drawing before the memory is read directly.
    cairo_surface_flush(cairo_get_target(cr));
    EXPECT_EQ(px[2 * 2] & 0xFFFFFF, 0x00FF00u);  // the last stored row
    // A header with a zero bit count and null bits asks GetDIBits to describe the bitmap, not copy
    // it. The height comes back as 3 even for the section created with -3.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_GT(GetDIBits(m.screen, b, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 2);
    EXPECT_EQ(query.bmiHeader.biHeight, 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    SelectObject(m.dc, old);
    DeleteObject(b);
  }
}

TEST(GdiObjectTest, BitBltCopiesConvertsAndClips) {
  Memory m;
  HDC src = CreateCompatibleDC(m.screen);
  HBITMAP a = CreateCompatibleBitmap(m.screen, 10, 10), b = CreateCompatibleBitmap(m.screen, 10, 10);
  HGDIOBJ oldA = SelectObject(src, a), oldB = SelectObject(m.dc, b);
  RECT all{0, 0, 10, 10}, corner{0, 0, 3, 3};
  FillRect(src, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(src, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(m.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  // Only 5 x 5 pixels land inside, yet the call succeeds. Source (0, 0) arrives at (5, 5), and
  // source (3, 3), the first white pixel past the corner, arrives at (8, 8).
  ASSERT_TRUE(BitBlt(m.dc, 5, 5, 10, 10, src, 0, 0, SRCCOPY));  // runs off the right and bottom
  EXPECT_EQ(GetPixel(m.dc, 5, 5), black);
  EXPECT_EQ(GetPixel(m.dc, 8, 8), white);
  EXPECT_EQ(GetPixel(m.dc, 4, 4), RGB(128, 128, 128));
  // Overlapping copy within one bitmap.
  ASSERT_TRUE(BitBlt(m.dc, 1, 1, 9, 9, m.dc, 0, 0, SRCCOPY));
  // Everything moved by one pixel, so (6, 6) holds the black that was at (5, 5). A copy that read
  // pixels it had already overwritten would smear.
  EXPECT_EQ(GetPixel(m.dc, 6, 6), black);
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(128, 128, 128));
  // Monochrome source: 0 bits take the text colour, 1 bits the background colour.
  static const WORD rows[2] = {0x0040, 0x0000};  // the first byte of each row holds the bits
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  SelectObject(src, mono);
  SetTextColor(m.dc, RGB(255, 0, 0));
  SetBkColor(m.dc, RGB(0, 255, 0));
  ASSERT_TRUE(BitBlt(m.dc, 0, 0, 2, 2, src, 0, 0, SRCCOPY));
  // The word 0x0040 is stored low byte first, so the row begins with bits 01: pixel 0 takes the
  // red text colour and pixel 1 the green background.
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 255, 0));
  // An unsupported raster operation code must fail.
  EXPECT_FALSE(BitBlt(m.dc, 0, 0, 2, 2, src, 0, 0, 0x00123456));
  // Selecting oldA back releases mono, since a already left this context when mono was selected.
  // All three bitmaps can then be deleted.
  SelectObject(src, oldA);
  SelectObject(m.dc, oldB);
  DeleteDC(src);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(mono)})
    EXPECT_TRUE(DeleteObject(o));
}

// The kind is expected from both CombineRgn and GetRgnBox, and the box is the bounding rectangle
// of the result.
struct CombineCase {
  int mode;
  int kind;
  RECT box;
};
// The operands are the squares 0 to 10 and 5 to 15. Their intersection is one rectangle, 5 to 10.
// The difference is an L shape, so it is complex although its box is still that of the first
// square. RGN_COPY ignores the second operand.
const CombineCase combineCases[] = {
    {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
    {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
    {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
};

TEST(GdiObjectTest, RegionsCombineAsRectangleLists) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  for (const CombineCase& c : combineCases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), c.kind);
    EXPECT_TRUE(EqualRect(&box, &c.box));
  }
  // The table ended with RGN_COPY, so the XOR result is built again. (2, 2) and (12, 12) each lie
  // in one square, while (7, 7) lies in both and drops out.
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 2, 2));
  EXPECT_FALSE(PtInRegion(d, 7, 7));
  EXPECT_TRUE(PtInRegion(d, 12, 12));
  // The first rectangle lies wholly in the hole from 5 to 10. The second starts in the hole but
  // extends past 10 into the remainder of the second square.
  RECT inside{6, 6, 9, 9}, touching{8, 8, 12, 12};
  EXPECT_FALSE(RectInRegion(d, &inside));
  EXPECT_TRUE(RectInRegion(d, &touching));
  EXPECT_EQ(OffsetRgn(d, 100, 0), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 102, 2));
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&box));
  // 9 is not a combine mode, so the call must report an error, not an empty region.
  EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR_REGION);
  for (HRGN r : {a, b, d})
    DeleteObject(r);
}

TEST(GdiObjectTest, RegionsPaintFillAndFrame) {
  Memory m;
  HBITMAP bm = CreateCompatibleBitmap(m.screen, 20, 20);
  HGDIOBJ old = SelectObject(m.dc, bm);
  RECT all{0, 0, 20, 20};
  FillRect(m.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HRGN a = CreateRectRgn(2, 2, 12, 12), b = CreateRectRgn(8, 8, 18, 18);
  // The destination is also a source here, so the union has to be worked out before a is replaced.
  CombineRgn(a, a, b, RGN_OR);
  ASSERT_TRUE(FrameRgn(m.dc, a, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1));
  EXPECT_EQ(GetPixel(m.dc, 2, 5), black);
  // Right and bottom bounds are exclusive, so the last column of 2 to 12 is 11, and that of 8 to
  // 18 is 17.
  EXPECT_EQ(GetPixel(m.dc, 11, 5), black);   // right edge of the upper square
  EXPECT_EQ(GetPixel(m.dc, 10, 10), white);  // inside the union, no edge
  EXPECT_EQ(GetPixel(m.dc, 17, 15), black);
  SelectObject(m.dc, GetStockObject(GRAY_BRUSH));
  // PaintRgn takes the brush selected in the context, whereas FillRgn below uses the one passed to
  // it.
  ASSERT_TRUE(PaintRgn(m.dc, b));
  EXPECT_EQ(GetPixel(m.dc, 10, 10), RGB(128, 128, 128));
  ASSERT_TRUE(FillRgn(m.dc, b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GetPixel(m.dc, 17, 17), black);
  EXPECT_EQ(GetPixel(m.dc, 7, 7), white);
  SelectObject(m.dc, old);
  SelectObject(m.dc, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(bm)})
    EXPECT_TRUE(DeleteObject(o));
}

// A handle that was valid once and is no longer.
HDC staleDc() {
  HDC dc = CreateCompatibleDC(nullptr);
  DeleteDC(dc);
  return dc;
}
HGDIOBJ staleObject() {
  HBRUSH b = CreateSolidBrush(0);
  DeleteObject(b);
  return b;
}

TEST(GdiObjectTest, BadHandlesFailWithTheLastError) {
  // Four ways to be wrong: null, deleted, a number that is no handle, and a live handle of another
  // type.
  const HDC dcs[] = {nullptr, staleDc(), reinterpret_cast<HDC>(std::uintptr_t(0x1234)),
                     reinterpret_cast<HDC>(GetStockObject(BLACK_PEN))};
  for (HDC dc : dcs) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(dc));
    RECT r{0, 0, 5, 5};
    // Clearing the error first shows that the failing call set it, not an earlier one.
    SetLastError(0);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(LineTo(dc, 3, 3));
    EXPECT_FALSE(MoveToEx(dc, 3, 3, nullptr));
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT));
    EXPECT_FALSE(DrawFocusRect(dc, &r));
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), 0);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 4, 4), nullptr);
    EXPECT_EQ(GetClipBox(dc, &r), ERROR_REGION);
    EXPECT_FALSE(RectVisible(dc, &r));
    EXPECT_FALSE(OffsetWindowOrgEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(SetBrushOrgEx(dc, 1, 1, nullptr));
  }
  Memory m;
  // The last entry is a live handle, but of a context, so the type has to be checked as well as
  // existence.
  const HGDIOBJ objects[] = {staleObject(), reinterpret_cast<HGDIOBJ>(std::uintptr_t(0x4321)), m.dc};
  for (HGDIOBJ o : objects) {
    SetLastError(0);
    EXPECT_EQ(SelectObject(m.dc, o), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DeleteObject(o));
    EXPECT_EQ(GetObjectW(o, 0, nullptr), 0);
    RECT r{0, 0, 2, 2};
    EXPECT_EQ(FillRect(m.dc, &r, static_cast<HBRUSH>(o)), 0);
    EXPECT_EQ(CreatePatternBrush(static_cast<HBITMAP>(o)), nullptr);
    EXPECT_EQ(GetRgnBox(static_cast<HRGN>(o), &r), ERROR_REGION);
  }
  // A bad window handle reports its own error code, distinct from the one for bad GDI handles.
  EXPECT_EQ(GetDCEx(reinterpret_cast<HWND>(std::uintptr_t(0x9999)), nullptr, DCX_WINDOW), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(std::uintptr_t(0x9999))), nullptr);
}

struct HeaderCase {
  const char* name;
  BITMAPINFOHEADER header;
};
// A 12-byte header is shorter than the 40 bytes of BITMAPINFOHEADER. The huge case needs 100000 *
// 100000 * 4 = 40,000,000,000 bytes, more than 32 bits can count.
const HeaderCase badHeaders[] = {
    {"short header", {12, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
    {"zero width", {40, 0, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
    {"negative width", {40, -4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
    {"zero height", {40, 4, 0, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
    {"two planes", {40, 4, 4, 2, 8, BI_RGB, 0, 0, 0, 0, 0}},
    {"seven bits", {40, 4, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0}},
    {"compressed", {40, 4, 4, 1, 8, 1, 0, 0, 0, 0, 0}},
    {"huge", {40, 100000, 100000, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
};

TEST(GdiObjectTest, BadBitmapHeadersAndSizesAreRefused) {
  Memory m;
  BYTE pixels[64] = {};
  for (const HeaderCase& c : badHeaders) {
    SCOPED_TRACE(c.name);
    // Room for 256 colours, because an 8-bit header with biClrUsed 0 stands for a full table.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{c.header, {}};
    SetLastError(0);
    EXPECT_EQ(CreateDIBitmap(m.screen, &info.h, CBM_INIT, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                             DIB_RGB_COLORS),
              nullptr);
    EXPECT_NE(GetLastError(), 0u);
    // Starting from a non-null value shows that a failed call writes null itself.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CreateDIBSection(m.screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
        nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_EQ(CreateDIBitmap(m.screen, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
  SetLastError(0);
  EXPECT_EQ(CreateCompatibleBitmap(m.screen, -1, 5), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // CreateBitmap refuses a negative height, unlike a DIB header, where the sign chooses the row
  // order.
  EXPECT_EQ(CreateBitmap(4, -4, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 5, nullptr), nullptr);
  EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
  // A size of 0 answers the shared 1 x 1 bitmap.
  HBITMAP empty = CreateCompatibleBitmap(m.screen, 0, 0);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(empty, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
}

}  // namespace
