// The text sheet: the stock and created fonts, TextOutW in both background modes, DrawTextW's
// alignment, wrapping and prefixes, with the pinned DejaVu fonts. Fixed for probes: "Wg" drawn
// OPAQUE on red at (0, 0) in DEFAULT_GUI_FONT; the sheet prints its extent as "extent CX CY",
// and the red box must be exactly that extent.
#include <cstdio>
#include <string>

#include "Sheet.h"
#include "platform/text/FontMatch.h"

namespace {

// Draws one sheet of text samples and checks the probe cell in its corner by reading pixels back.
// setup pins the fonts and measures "Wg" into probeExtent, paint draws the same string with the
// same stock font, and check compares the window's pixels with that stored size. So setup has to
// run before the other two, and a change of the probe's font or string must be made in both setup
// and paint. Below the probe, paint works down the sheet with a running y that each block
// advances.
SIZE probeExtent{};

// The height is negated because a negative value asks CreateFontW for the character height, a
// positive one for the whole cell: font(11, true, true) passes -11. With no face name, pitch and
// family steer the match. The caller owns the font.
HFONT font(int height, bool bold, bool fixed) {
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                     OUT_STROKE_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                     fixed ? FF_MODERN | FIXED_PITCH : FF_SWISS | VARIABLE_PITCH, nullptr);
}

void setup(HWND) {
  std::string error;
  // Pinned before the measurement, so that the extent comes from the fonts paint will use. A
  // failure is reported and the sheet carries on.
  if (!platform::pinTestFonts(&error))
    std::fprintf(stderr, "platformsampler: %s\n", error.c_str());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32W(dc, u"Wg", 2, &probeExtent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  std::printf("extent %ld %ld\n", long(probeExtent.cx), long(probeExtent.cy));
}

void frame(HDC dc, const RECT& r) {
  HBRUSH b = CreateSolidBrush(RGB(160, 160, 160));
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

void paint(HWND, HDC dc) {
  // The probe cell.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 0, 0));
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 0, 0, u"Wg", 2);

  // Fonts, one line each, transparent on white.
  SetBkMode(dc, TRANSPARENT);
  // own marks the fonts made by font(), which the loop deletes; stock fonts belong to the system
  // and stay.
  struct Line {
    HFONT font;
    bool own;
    const char16_t* text;
  } lines[] = {
      {static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false,
       u"DEFAULT_GUI_FONT: The quick brown fox 0123"},
      {static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)), false, u"ANSI_FIXED_FONT: [ok] 80x24 cells"},
      {static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), false,
       u"SYSTEM_FONT: gr\u00FC\u00DFe \u00E9t\u00E9 a\u4E2Db"},
      {font(11, true, true), true, u"11 px fixed bold: terminal"},
      {font(10, false, false), true, u"10 px sans: panel labels"},
      {font(20, true, false), true, u"20 px sans bold"},
  };
  // The first line starts below the probe cell. check also reads the row just under the probe, so
  // a probe 24 or more pixels high would run into this text.
  int y = 24;
  for (const Line& l : lines) {
    HGDIOBJ old = SelectObject(dc, l.font);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    TextOutW(dc, 4, y, l.text, int(std::char_traits<char16_t>::length(l.text)));
    y += tm.tmHeight + 2;
    // Deselected first, because a font must not be deleted while a DC still holds it.
    SelectObject(dc, old);
    if (l.own)
      DeleteObject(l.font);
  }

  // Opaque runs side by side, as a terminal draws them.
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, OPAQUE);
  const COLORREF backs[] = {RGB(0, 0, 128), RGB(0, 128, 0), RGB(128, 0, 0)};
  int x = 4;
  for (int i = 0; i < 3; ++i) {
    SetBkColor(dc, backs[i]);
    SetTextColor(dc, RGB(255, 255, 255));
    SIZE s;
    GetTextExtentPoint32W(dc, u"run ", 4, &s);
    TextOutW(dc, x, y, u"run ", 4);
    // The extent includes the trailing blank, so the next background starts exactly where this one
    // ends, with no gap or overlap.
    x += s.cx;
  }
  y += 20;

  // DrawTextW: alignment, wrapping, prefixes.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const UINT aligns[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i) {
    // Cells are 124 wide at a step of 130: 4 to 128, 134 to 258 and 264 to 388, inside the sheet's
    // 400.
    RECT r{4 + i * 130, y, 4 + i * 130 + 124, y + 20};
    frame(dc, r);
    DrawTextW(dc, u"&Aligned text", -1, &r, aligns[i] | DT_SINGLELINE | DT_VCENTER);
  }
  y += 26;
  const char16_t* para =
      u"Word wrapping breaks at blanks; a veryveryverylongwordwithoutblanks breaks by character.\r\nA new "
      u"line.";
  RECT calc{4, y, 184, y};
  // DT_CALCRECT draws nothing; it sets the bottom of calc to fit the wrapped text. The flags that
  // affect layout must match the real draw below, or the frame will not fit the text.
  DrawTextW(dc, para, -1, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  RECT box{calc.left - 1, calc.top - 1, calc.right + 1, calc.bottom + 1};
  frame(dc, box);
  // Taller than the measured text, so lines beyond the measured height would show outside the
  // frame instead of being clipped.
  RECT draw{4, y, 184, y + 200};
  DrawTextW(dc, para, -1, &draw, DT_WORDBREAK | DT_NOPREFIX);
  RECT tip{200, y, 396, y + 80};
  HBRUSH info = GetSysColorBrush(COLOR_INFOBK);
  FillRect(dc, &tip, info);
  RECT inner{tip.left + 3, tip.top + 3, tip.right - 3, tip.bottom - 3};
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  DrawTextW(dc, u"A tooltip's text, wrapped without prefix processing: Save && Quit", -1, &inner,
            DT_WORDBREAK | DT_NOPREFIX);
}

bool check(HWND window, std::string* why) {
  HDC dc = GetDC(window);
  bool ok = true;
  char text[128];
  // Inside the box every pixel was painted (red or glyph); just outside it, white.
  for (int y = 0; y <= probeExtent.cy && ok; ++y) {
    for (int x = 0; x <= probeExtent.cx && ok; ++x) {
      COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
      bool inside = x < probeExtent.cx && y < probeExtent.cy;
      // True in both bad cases: white inside the box, or colour outside it. A COLORREF keeps red
      // in its low byte, so pure red is printed as 0000ff.
      if (inside == (c == RGB(255, 255, 255))) {
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, %s the printed extent", x, y, unsigned(c),
                      inside ? "inside" : "outside");
        *why = text;
        ok = false;
      }
    }
  }
  // The loop accepts whatever is not white, so this pins the background colour itself, at a corner
  // no glyph is expected to touch.
  if (ok && (GetPixel(dc, 0, 0) & 0xFFFFFF) != RGB(255, 0, 0)) {
    *why = "the box's corner is not red";
    ok = false;
  }
  ReleaseDC(window, dc);
  return ok;
}

}  // namespace

ZORV_SAMPLER_SHEET({"text", 400, 300, setup, paint, check});
