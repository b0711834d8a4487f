// The gdi sheet: every GDI primitive the toolkit draws with, one 80 x 30 cell each. Cell (0, 0)
// is fixed for probes: white, the rectangle lines of (10, 10, 20, 15) in black, and the
// table's XOR insertion mark drawn twice at (30, 10), which leaves no trace.
#include <cairo.h>

#include <cstdio>

#include "Sheet.h"
#include "platform/CairoDc.h"
#include "platform/headless/Headless.h"

namespace {

// Five columns and five rows of this size make the 400 x 150 sheet. The coordinates inside the
// cells are written for 80 x 30, so a change here means going through every cell.
constexpr int cellW = 80, cellH = 30;

// LineTo leaves out its end point, so each side's last pixel is drawn as the start of the next
// side, and the last side ends at the corner where the first began. Right and bottom are
// exclusive: (10, 10, 20, 15) gives columns 10 to 19 and rows 10 to 14, which checkFixedCell
// expects.
void rectLines(HDC dc, const RECT& r) {
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right - 1, r.top);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  LineTo(dc, r.left, r.top);
}

// The table's insertion mark: three lines and two ticks, XORed with the button-shadow pen.
void insertionMark(HDC dc, int left, int right, int y) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, pen);
  // XOR is its own inverse, so a second call with the same arguments and pen colour puts the old
  // pixels back.
  int mode = SetROP2(dc, R2_XORPEN);
  for (int line = y - 2; line <= y; ++line) {
    MoveToEx(dc, left, line, nullptr);
    LineTo(dc, right - 1, line);
  }
  // The ticks stand on the first and last pixels of the lines and reach one row beyond them on
  // both sides. For (30, 70, 10) the lines cover rows 8 to 10 and columns 30 to 68, the ticks rows
  // 7 to 11 at columns 30 and 68. Where they cross the lines, the two XORs cancel.
  for (int x : {left, right - 2}) {
    MoveToEx(dc, x, y - 3, nullptr);
    LineTo(dc, x, y + 2);
  }
  SetROP2(dc, mode);
  // The pen has to be out of the context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws `f` with the window origin moved so that (0, 0) is the cell's corner.
template <class F>
void inCell(HDC dc, int column, int row, F&& f) {
  // The new origin replaces the old one, so cell (3, 2) starts at device (240, 60). Only the
  // viewport origin is put back afterwards, and nothing clips to the cell: whatever else `f`
  // changes stays in force for later cells.
  POINT old;
  SetViewportOrgEx(dc, column * cellW, row * cellH, &old);
  f();
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

// The end point is not drawn: with a one-pixel pen, (5, 5) to (75, 5) covers columns 5 to 74.
void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void paintSheet(HWND, HDC dc) {
  RECT all;
  GetClipBox(dc, &all);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // System colour brushes belong to the system and are not deleted here.
  HBRUSH face = GetSysColorBrush(COLOR_3DFACE);

  // Row 0: lines.
  inCell(dc, 0, 0, [&] {
    // This pen stays selected after the cell. Later cells put back what they found, so Rectangle
    // in cell (3, 0) outlines with it.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    rectLines(dc, RECT{10, 10, 20, 15});
    insertionMark(dc, 30, 70, 10);
    insertionMark(dc, 30, 70, 10);
  });
  inCell(dc, 1, 0, [&] {
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, blue);
    // Shallow and steep slopes, drawn both downwards and upwards, since the choice of pixels
    // depends on both.
    line(dc, 5, 5, 75, 25);
    line(dc, 5, 25, 75, 5);
    line(dc, 30, 2, 40, 28);
    line(dc, 50, 28, 45, 2);
    SelectObject(dc, old);
    DeleteObject(blue);
  });
  inCell(dc, 2, 0, [&] {
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HGDIOBJ old = SelectObject(dc, wide);
    line(dc, 5, 5, 75, 5);
    line(dc, 5, 12, 75, 24);
    SelectObject(dc, GetStockObject(NULL_PEN));
    line(dc, 5, 20, 75, 20);  // nothing
    SelectObject(dc, old);
    DeleteObject(wide);
  });
  inCell(dc, 3, 0, [&] {
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    RECT r{5, 5, 35, 25};
    // FrameRect draws its border with the brush it is given, while Rectangle below uses the
    // selected pen and brush.
    FrameRect(dc, &r, green);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, 45, 5, 75, 25);
    SelectObject(dc, oldBrush);
    DeleteObject(green);
  });
  // Drawn once on white, the mark shows each channel as 255 XOR that of the shadow colour.
  inCell(dc, 4, 0, [&] { insertionMark(dc, 10, 70, 15); });

  // Row 1: edges on the face colour.
  const UINT edges[5][2] = {{EDGE_ETCHED, BF_RECT},
                            {EDGE_SUNKEN, BF_RECT},
                            {EDGE_RAISED, BF_RECT | BF_MIDDLE},
                            {BDR_SUNKENOUTER, BF_RECT},
                            {BDR_RAISEDINNER, BF_TOP | BF_LEFT}};
  for (int i = 0; i < 5; ++i)
    inCell(dc, i, 1, [&] {
      RECT cell{0, 0, cellW, cellH};
      FillRect(dc, &cell, face);
      RECT r{5, 5, 75, 25};
      // BF_ADJUST shrinks `r` to what lies inside the edge. A two-line edge such as EDGE_SUNKEN
      // turns (5, 5, 75, 25) into (7, 7, 73, 23), and the white area then starts 2 pixels further
      // in, at (9, 9, 71, 21). The raised edge fills its own middle through BF_MIDDLE, so it gets
      // no white.
      DrawEdge(dc, &r, edges[i][0], edges[i][1] | BF_ADJUST);
      if (i != 2) {
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        InflateRect(&r, -2, -2);
        FillRect(dc, &r, white);
      }
    });

  // Row 2: focus rectangle, R2_NOT, pattern brush with its origin, gradients.
  inCell(dc, 0, 2, [&] {
    RECT r{5, 5, 75, 25};
    DrawFocusRect(dc, &r);
  });
  inCell(dc, 1, 2, [&] {
    RECT r{0, 0, 40, 30};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // R2_NOT inverts what is there and ignores the pen's colour: the lines come out white over the
    // black left half and black over the white right half.
    int mode = SetROP2(dc, R2_NOT);
    for (int y = 4; y < 28; y += 4)
      line(dc, 4, y, 76, y);
    SetROP2(dc, mode);
  });
  inCell(dc, 2, 2, [&] {
    static const WORD checker[8] = {0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x000F, 0x000F, 0x000F, 0x000F};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, checker);
    HBRUSH pattern = CreatePatternBrush(bits);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(bits);
    // A monochrome pattern takes its colours from the context when it is used: 0 bits the text
    // colour, 1 bits the background colour.
    COLORREF oldText = SetTextColor(dc, RGB(128, 0, 128));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 0));
    RECT a{4, 4, 36, 26}, b{44, 4, 76, 26};
    FillRect(dc, &a, pattern);
    POINT org;
    GetViewportOrgEx(dc, &org);
    // The brush origin is in device coordinates, so the cell's corner is added: 160 + 44 + 2 = 206
    // here. The second rectangle starts at device column 204, two before the origin, and so begins
    // with pattern column 6.
    SetBrushOrgEx(dc, org.x + 44 + 2, org.y, nullptr);
    FillRect(dc, &b, pattern);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteObject(pattern);
  });
  inCell(dc, 3, 2, [&] {
    // As the splash logo's band: the face colour at the left, 8-bit channels in the high byte.
    COLORREF f = GetSysColor(COLOR_3DFACE);
    TRIVERTEX v[2] = {
        {0, 0, COLOR16(GetRValue(f) << 8), COLOR16(GetGValue(f) << 8), COLOR16(GetBValue(f) << 8), 0},
        {cellW, cellH, 0, 0, 0x8000, 0}};
    // The indices of the upper left and lower right vertices. The mode alone decides whether the
    // colour runs across or down.
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H);
  });
  inCell(dc, 4, 2, [&] {
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {cellW, cellH, 0, 0x8000, 0, 0}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  });

  // Row 3: regions, bitmaps through memory contexts, a 4-bit DIB.
  inCell(dc, 0, 3, [&] {
    HRGN a = CreateRectRgn(5, 5, 40, 20);
    HRGN b = CreateRectRgn(25, 12, 75, 26);
    // CombineRgn needs an existing region to write to. XOR leaves out the overlap, columns 25 to
    // 39 and rows 12 to 19.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(both, a, b, RGN_XOR);
    HBRUSH orange = CreateSolidBrush(RGB(255, 140, 0));
    FillRgn(dc, both, orange);
    FrameRgn(dc, both, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(both),
                      static_cast<HGDIOBJ>(orange)})
      DeleteObject(o);
  });
  inCell(dc, 1, 3, [&] {
    HDC mem = CreateCompatibleDC(dc);
    // Made from `dc`, not `mem`: a fresh memory context holds a monochrome bitmap, and a bitmap
    // compatible with it would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 30, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, 30, 20};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    RECT inner{5, 5, 25, 15};
    FillRect(mem, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
    BitBlt(dc, 5, 5, 30, 20, mem, 0, 0, SRCCOPY);
    // XOR onto white shows the image with its colours inverted.
    BitBlt(dc, 45, 5, 30, 20, mem, 0, 0, SRCINVERT);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  });
  inCell(dc, 2, 3, [&] {
    static const WORD arrow[8] = {0x0018, 0x003C, 0x007E, 0x00FF, 0x0018, 0x0018, 0x0018, 0x0018};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, arrow);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, mono);
    COLORREF t = SetTextColor(dc, RGB(255, 255, 255));
    COLORREF b = SetBkColor(dc, RGB(0, 0, 160));
    BitBlt(dc, 10, 10, 8, 8, mem, 0, 0, SRCCOPY);  // 0 bits in the text colour, 1 bits in the background
    SetTextColor(dc, t);
    SetBkColor(dc, b);
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteDC(mem);
  });
  inCell(dc, 3, 3, [&] {
    // A 5 x 3 bottom-up 4-bit image: odd width, rows padded to 32 bits.
    struct {
      // Four colours suffice because biClrUsed says 4; with 0 a 4-bit image would need 16. RGBQUAD
      // runs blue, green, red, so the second entry is red.
      BITMAPINFOHEADER h;
      RGBQUAD colors[4];
    } info{{sizeof(BITMAPINFOHEADER), 5, 3, 1, 4, BI_RGB, 0, 0, 0, 4, 0},
           {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}};
    static const BYTE pixels[12] = {0x12, 0x31, 0x20, 0, 0x23, 0x12, 0x30, 0, 0x31, 0x23, 0x10, 0};
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBitmap(screen, &info.h, CBM_INIT, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                                 DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    for (int i = 0; i < 4; ++i)
      BitBlt(dc, 10 + i * 15, 10, 5, 3, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
  });
  inCell(dc, 4, 3, [&] {
    // cairo into a 32-bit DIB section, then copied like any bitmap.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, 20, 1, 32, BI_RGB, 40 * 20 * 4, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, section);
    // Without a cairo context the section is still copied, just with nothing drawn in it.
    if (cairo_t* cr = platform::cairoForDc(mem)) {
      cairo_set_source_rgb(cr, 0.9, 0.9, 1.0);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0.6, 0.0, 0.0);
      cairo_rectangle(cr, 10, 5, 20, 10);
      cairo_fill(cr);
    }
    BitBlt(dc, 20, 5, 40, 20, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(section);
    DeleteDC(mem);
  });

  // Row 4: origins and clipping.
  inCell(dc, 0, 4, [&] {
    OffsetWindowOrgEx(dc, -10, -5, nullptr);  // logical (0, 0) lands at (10, 5) of the cell
    RECT r{0, 0, 20, 20};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    // inCell does not restore the window origin, so the offset must be undone here.
    OffsetWindowOrgEx(dc, 10, 5, nullptr);
  });
  inCell(dc, 1, 4, [&] {
    POINT o;
    GetViewportOrgEx(dc, &o);
    // Clip regions are in device coordinates and ignore the viewport origin, so it is added by
    // hand: with the cell at (80, 120) the region is (90, 130, 150, 140). The fill covers the
    // whole cell, but only that strip shows.
    HRGN clip = CreateRectRgn(o.x + 10, o.y + 10, o.x + 70, o.y + 20);
    SelectClipRgn(dc, clip);
    RECT r{0, 0, cellW, cellH};
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  });
}

// Cell (0, 0): white but for the outline of (10, 10, 20, 15), in black.
bool checkFixedCell(HWND window, std::string* why) {
  for (int y = 0; y < cellH; ++y)
    for (int x = 0; x < cellW; ++x) {
      bool onLines =
          (x >= 10 && x <= 19 && (y == 10 || y == 14)) || (y >= 10 && y <= 14 && (x == 10 || x == 19));
      COLORREF want = onLines ? RGB(0, 0, 0) : RGB(255, 255, 255);
      COLORREF got = platform::headless::pixel(window, x, y);
      if (got != want) {
        char text[80];
        // A COLORREF has red in its low byte, so pure red prints as 0000ff.
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, not %06x", x, y, unsigned(got),
                      unsigned(want));
        *why = text;
        return false;
      }
    }
  return true;
}

}  // namespace

ZORV_SAMPLER_SHEET({"gdi", 5 * cellW, 5 * cellH, nullptr, paintSheet, checkFixedCell});
