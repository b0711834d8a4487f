// The text calls on contexts, with the pinned DejaVu fonts: extents against whole extents and
// fit counts, text drawn in pieces against the whole, the OPAQUE cell box, the baseline, wrapped
// text against its CALCRECT, the toolkit's ellipsis rule, prefixes, fonts as GDI objects, and
// bad input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SectionCanvas.h"
#include "platform/Win32.h"
#include "platform/text/CaptionText.h"
#include "platform/text/FontMatch.h"

namespace {

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
// Used as the background colour, so that a filled box stands out from both black glyphs and the
// white canvas.
constexpr COLORREF red = RGB(255, 0, 0);

using Canvas = gdi_testing::SectionCanvas;

class TextCalls : public ::testing::Test {
 protected:
  // Runs once before the first test. With the fonts pinned, widths and line counts do not depend
  // on what the machine has installed.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  }
};

// The name appears in failure messages, because the texts themselves may not print.
struct Sample {
  const char* name;
  std::u16string text;
};
// The pair is U+1F600 in two units, so that text has four units but three characters. The empty
// text checks that a count of 0 succeeds and writes nothing.
const Sample samples[] = {
    {"ascii", u"Hello, world"},
    {"latin1", u"gr\u00FC\u00DFe \u00E9t\u00E9"},
    {"missing glyph", u"a\u4E2Db"},
    {"pair", u"x\xD83D\xDE00y"},
    {"tab", u"a\tb"},
    {"empty", u""},
};

// extents[i] is the width of the text through unit i. The test ties three results together: the
// extents never fall, the last one equals GetTextExtentPoint32W's width, and the fit count changes
// exactly at an extent.
TEST_F(TextCalls, ExtentsNeverFallAndEndAtTheWholeExtent) {
  Canvas c(10, 10);
  SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
  for (const Sample& s : samples) {
    int n = int(s.text.size());
    // One element more than the call may fill; its -1 has to survive.
    std::vector<int> extents(std::size_t(n) + 1, -1);
    SIZE whole{}, size{};
    int fit = -1;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), s.text.data(), n, &whole)) << s.name;
    // The maximum is far wider than any sample, so every unit has to fit.
    ASSERT_TRUE(GetTextExtentExPointW(c.dc(), s.text.data(), n, 100000, &fit, extents.data(), &size))
        << s.name;
    EXPECT_EQ(size.cx, whole.cx) << s.name;
    EXPECT_EQ(size.cy, whole.cy) << s.name;
    EXPECT_EQ(fit, n) << s.name;
    EXPECT_EQ(extents[std::size_t(n)], -1) << s.name << ": wrote past the count";
    for (int i = 1; i < n; ++i) {
      EXPECT_GE(extents[std::size_t(i)], extents[std::size_t(i - 1)]) << s.name << " unit " << i;
    }
    if (n > 0) {
      EXPECT_EQ(extents[std::size_t(n - 1)], whole.cx) << s.name;
    }
    // Each extent is given back as the maximum. If unit i ends at pixel 20, a maximum of 20 must
    // fit at least i + 1 units and 19 at most i. The checks are inequalities because neighbouring
    // units can share an extent, as the halves of a pair do.
    for (int i = 0; i < n; ++i) {
      int e = extents[std::size_t(i)];
      ASSERT_TRUE(GetTextExtentExPointW(c.dc(), s.text.data(), n, e, &fit, nullptr, &size));
      EXPECT_GE(fit, i + 1) << s.name << ": the unit at exactly the maximum fits";
      ASSERT_TRUE(GetTextExtentExPointW(c.dc(), s.text.data(), n, e - 1, &fit, nullptr, &size));
      EXPECT_LE(fit, i) << s.name << ": one pixel less leaves it out";
    }
  }
  // Both units of a pair carry the width after it.
  std::u16string pair = u"x\xD83D\xDE00y";
  int e[4];
  SIZE size;
  // The maximum is 0 and no fit count is asked for, yet the array has to be filled for all four
  // units.
  ASSERT_TRUE(GetTextExtentExPointW(c.dc(), pair.data(), 4, 0, nullptr, e, &size));
  EXPECT_EQ(e[1], e[2]);
}

// Draws each sample once as a whole and once for every split point, placing the second piece by
// the extents array. Equal pixels mean that measuring and drawing agree on where each glyph
// starts.
TEST_F(TextCalls, TextInTwoPiecesIsTheWhole) {
  for (int stock : {DEFAULT_GUI_FONT, ANSI_FIXED_FONT}) {
    for (const Sample& s : samples) {
      int n = int(s.text.size());
      // Transparent: in the OPAQUE mode each run's box covers what the glyph before it
      // overhangs its advance, as one run drawn after another always does.
      {
        const bool opaque = false;
        Canvas whole(200, 30);
        SelectObject(whole.dc(), GetStockObject(stock));
        SetBkMode(whole.dc(), opaque ? OPAQUE : TRANSPARENT);
        SetBkColor(whole.dc(), red);
        ASSERT_TRUE(TextOutW(whole.dc(), 7, 5, s.text.data(), n));
        std::vector<int> extents(static_cast<std::size_t>(n));
        SIZE size;
        GetTextExtentExPointW(whole.dc(), s.text.data(), n, 0, nullptr, extents.data(), &size);
        for (int k = 1; k < n; ++k) {
          // A low surrogate at k means the cut would separate a pair. In "x, pair, y" only k = 2
          // is left out, and the cuts at 1 and 3 are compared.
          if (s.text[std::size_t(k)] >= 0xDC00 && s.text[std::size_t(k)] <= 0xDFFF)
            continue;  // inside a pair
          Canvas pieces(200, 30);
          SelectObject(pieces.dc(), GetStockObject(stock));
          SetBkMode(pieces.dc(), opaque ? OPAQUE : TRANSPARENT);
          SetBkColor(pieces.dc(), red);
          TextOutW(pieces.dc(), 7, 5, s.text.data(), k);
          // extents[k - 1] is the width of the first k units, so the second piece starts where the
          // first one ended: for k = 3 at 7 + extents[2].
          TextOutW(pieces.dc(), 7 + extents[std::size_t(k - 1)], 5, s.text.data() + k, n - k);
          EXPECT_TRUE(pieces.samePixels(whole)) << s.name << " split at " << k << (opaque ? " opaque" : "");
        }
      }
    }
  }
}

// Box and glyphs both count as ink on the canvas, so the ink rectangle equals the text extent only
// if the background fills the whole cell and no glyph reaches beyond it.
TEST_F(TextCalls, OpaqueFillsExactlyTheCellBox) {
  Canvas c(80, 40);
  SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), red);
  SetTextColor(c.dc(), black);
  ASSERT_TRUE(TextOutW(c.dc(), 10, 12, u"Wg", 2));
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Wg", 2, &size));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
  EXPECT_EQ(size.cy, tm.tmHeight);
  RECT ink = c.ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 12);
  EXPECT_EQ(ink.right, 10 + size.cx);
  EXPECT_EQ(ink.bottom, 12 + size.cy);
  // The top-left and bottom-right corners of the box are background, not glyph.
  EXPECT_EQ(c.at(10, 12), red);
  // The right edge is exclusive, so the last column of the box is 10 + cx - 1.
  EXPECT_EQ(c.at(10 + size.cx - 1, 12), red);
}

TEST_F(TextCalls, BaselineLiesAtTheAscent) {
  Canvas c(40, 40);
  SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(c.dc(), TRANSPARENT);
  TextOutW(c.dc(), 5, 6, u"H", 1);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  RECT ink = c.ink();
  // TextOutW's y is the top of the cell, so the baseline lies tmAscent rows below 6. ink.bottom is
  // exclusive and therefore equals the baseline itself.
  EXPECT_EQ(ink.bottom, 6 + tm.tmAscent);  // an H sits on the baseline
  EXPECT_GT(ink.top, 6);                   // below the internal leading's top
}

// A line count of 0 means that the number of lines is not checked.
struct WrapCase {
  const char16_t* text;
  int width;
  int lines;
};

// Measures each text with DT_CALCRECT, draws it with the same format and width, and checks that
// both calls return the same height and that the ink stays inside the measured rectangle.
TEST_F(TextCalls, WrappedTextStaysInsideItsCalculatedRectangle) {
  // The fourth text has an empty line between its two middle breaks, which counts as a line and
  // makes four.
  const WrapCase cases[] = {
      {u"The quick brown fox jumps over the lazy dog", 80, 4},
      {u"The quick brown fox", 1000, 1},
      {u"Averyveryverylongwordindeed", 60, 0},  // by character: the count depends on the font
      {u"one\r\ntwo\r\n\r\nfour", 1000, 4},
      {u"tab\tin the middle", 40, 0},
  };
  for (const WrapCase& w : cases) {
    Canvas c(300, 200);
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(c.dc(), TRANSPARENT);
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc(), &tm);
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    // Only the width matters on input. The rectangle starts with no height, and the call sets its
    // bottom edge and may pull in the right one.
    RECT calc{10, 10, 10 + w.width, 10};
    int height = DrawTextW(c.dc(), w.text, -1, &calc, format | DT_CALCRECT);
    EXPECT_EQ(height, calc.bottom - calc.top);
    EXPECT_EQ(height % tm.tmHeight, 0);
    if (w.lines) {
      // The label narrows the first five units to bytes, so every text in the table needs at least
      // five units, and ASCII ones to be readable.
      EXPECT_EQ(height / tm.tmHeight, w.lines) << std::string(w.text, w.text + 5);
    }
    EXPECT_LE(calc.right - calc.left, w.width);
    // Has the same width as the measured rectangle had at first, so the lines break in the same
    // places, and enough height for all the texts.
    RECT draw{10, 10, 10 + w.width, 190};
    EXPECT_EQ(DrawTextW(c.dc(), w.text, -1, &draw, format), height);
    RECT ink = c.ink();
    EXPECT_GE(ink.left, calc.left);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.right, calc.right);
    EXPECT_LE(ink.bottom, calc.bottom);
    // The widest line reaches the rectangle's right edge within a glyph's side bearing.
    EXPECT_GE(ink.right, calc.right - 3);
  }
}

// The toolkit's ellipsis rule over GetTextExtentExPointW, as its drawing context applies it.
std::u16string ellipsize(HDC dc, const std::u16string& text, int width, int* widthOut) {
  // Returns the text to draw and stores its width in widthOut. A text that fits comes back
  // unchanged; otherwise the longest prefix that leaves room for "..." is kept, then the dots
  // alone, then nothing.
  if (width <= 0) {
    *widthOut = 0;
    return u"";
  }
  int n = int(text.size());
  std::vector<int> extents(static_cast<std::size_t>(n));
  int fit = 0;
  SIZE size;
  GetTextExtentExPointW(dc, text.data(), n, width, &fit, extents.data(), &size);
  if (fit >= n) {
    *widthOut = size.cx;
    return text;
  }
  SIZE dots;
  GetTextExtentPoint32W(dc, u"...", 3, &dots);
  if (width < dots.cx) {
    *widthOut = 0;
    return u"";
  }
  // Walks back from the last unit that fits without the dots. With dots of 12, extents 5, 12, 18
  // and a width of 20, the sums are 30, 24 and 17, so one letter stays and the width is 17. At a
  // width of 17 the strict comparison rejects that letter too, and only the dots remain.
  for (int i = fit - 1; i >= 0; --i) {
    if (dots.cx + extents[std::size_t(i)] < width) {
      *widthOut = dots.cx + extents[std::size_t(i)];
      return text.substr(0, std::size_t(i) + 1) + u"...";
    }
  }
  *widthOut = dots.cx;
  return u"...";
}

// The limits are built from measured widths and not from fixed numbers, so each case sits exactly
// on a boundary of ellipsize or one pixel beside it.
TEST_F(TextCalls, EllipsisCases) {
  Canvas c(10, 10);
  SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
  std::u16string text = u"Interface";
  SIZE whole, dots, in;
  GetTextExtentPoint32W(c.dc(), text.data(), int(text.size()), &whole);
  GetTextExtentPoint32W(c.dc(), u"...", 3, &dots);
  GetTextExtentPoint32W(c.dc(), u"In", 2, &in);
  int w = -1;
  EXPECT_EQ(ellipsize(c.dc(), text, whole.cx, &w), text);  // fits: unchanged, its full width
  EXPECT_EQ(w, whole.cx);
  EXPECT_EQ(ellipsize(c.dc(), text, dots.cx - 1, &w), u"");  // narrower than "...": nothing
  EXPECT_EQ(w, 0);
  EXPECT_EQ(ellipsize(c.dc(), text, dots.cx + 1, &w), u"...");  // no letter fits besides it
  EXPECT_EQ(w, dots.cx);
  // A prefix stays only when it and "..." are strictly narrower than the width.
  EXPECT_EQ(ellipsize(c.dc(), text, dots.cx + in.cx, &w), u"I...");
  // One pixel more than the sum makes "In..." strictly narrower than the width, so the second
  // letter stays.
  EXPECT_EQ(ellipsize(c.dc(), text, dots.cx + in.cx + 1, &w), u"In...");
  EXPECT_EQ(w, dots.cx + in.cx);
}

// Compares "&Wg" drawn by DrawTextW with "Wg" drawn by TextOutW at the same origin, so that the
// underline is the only expected difference.
TEST_F(TextCalls, PrefixUnderlinesTheNextCharacter) {
  Canvas with(80, 30), without(80, 30);
  for (Canvas* c : {&with, &without}) {
    SelectObject(c->dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(c->dc(), TRANSPARENT);
  }
  RECT r{0, 0, 80, 30};
  DrawTextW(with.dc(), u"&Wg", 3, &r, DT_SINGLELINE);
  TextOutW(without.dc(), 0, 0, u"Wg", 2);
  EXPECT_FALSE(with.samePixels(without));
  TEXTMETRICW tm;
  GetTextMetricsW(with.dc(), &tm);
  int w = 0;
  GetCharWidth32W(with.dc(), 'W', 'W', &w);
  // The underline runs below W's cell part of the descent, across W only.
  int row = with.ink().bottom;
  (void)row;
  // Looks down W's middle column from the baseline to the bottom of the cell. W has no descender,
  // so a pixel that is inked there only in the prefixed drawing belongs to the underline. Both
  // texts start at row 0, so rows and cell offsets are the same.
  bool under = false;
  for (int y = tm.tmAscent; y < tm.tmHeight; ++y)
    under = under || (with.at(w / 2, y) != white && without.at(w / 2, y) == white);
  EXPECT_TRUE(under);
  RECT calc{0, 0, 0, 0}, plain{0, 0, 0, 0};
  DrawTextW(with.dc(), u"&Wg", 3, &calc, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(with.dc(), u"&Wg", 3, &plain, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  SIZE wg;
  GetTextExtentPoint32W(with.dc(), u"Wg", 2, &wg);
  // The "&" is neither drawn nor measured, so the width is that of "Wg" alone.
  EXPECT_EQ(calc.right, wg.cx);
  EXPECT_GT(plain.right, wg.cx);  // with NOPREFIX the "&" is drawn
}

// Follows a font through its life as an object: create, select, query, deselect, delete. It is
// taken out of the context before it is deleted.
TEST_F(TextCalls, FontsAreGdiObjects) {
  Canvas c(10, 10);
  HFONT bold = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_STROKE_PRECIS,
                           CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_MODERN | FIXED_PITCH, nullptr);
  ASSERT_NE(bold, nullptr);
  HGDIOBJ old = SelectObject(c.dc(), bold);
  EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
  // A negative height asks for the character height without internal leading; a positive one would
  // ask for the whole cell.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  // The flag reads the other way round from its name: a set bit means variable pitch, so it has to
  // be clear for a fixed-pitch font.
  EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
  WCHAR face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceW(c.dc(), LF_FACESIZE, face), 0);
  // No face name was given, so the choice rests on the family and pitch, FF_MODERN and
  // FIXED_PITCH.
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans Mono");
  LOGFONTW log{};
  EXPECT_EQ(GetObjectW(bold, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lfHeight, -20);
  EXPECT_EQ(log.lfWeight, FW_BOLD);
  EXPECT_EQ(SelectObject(c.dc(), old), bold);
  EXPECT_TRUE(DeleteObject(bold));
  // Stock fonts are shared and stay.
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), GetStockObject(DEFAULT_GUI_FONT));
  // Deleting a stock object reports success but has no effect, which the selection and the metrics
  // call below confirm.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));
  SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_TRUE(GetTextMetricsW(c.dc(), &tm));
  int widths[2] = {0, 0};
  // Fills one width per character of the inclusive range, so widths[1] belongs to X.
  EXPECT_TRUE(GetCharWidth32W(c.dc(), 'W', 'X', widths));
  int single = 0;
  EXPECT_TRUE(GetCharWidthW(c.dc(), 'X', 'X', &single));
  EXPECT_EQ(single, widths[1]);
}

TEST_F(TextCalls, BadInputFailsWithTheLastError) {
  Canvas c(10, 10);
  // A handle that was valid once, as opposed to null: both must be refused as invalid handles.
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  SIZE size;
  TEXTMETRICW tm;
  int fit = 0, widths[4];
  RECT r{0, 0, 10, 10};
  // Each call is reduced to whether it succeeded, so functions that return a BOOL, a height or a
  // handle fit in one table.
  struct Case {
    const char* name;
    std::function<bool()> call;
    DWORD error;
  } cases[] = {
      {"extent of a null context", [&] { return GetTextExtentPoint32W(nullptr, u"a", 1, &size) != 0; },
       ERROR_INVALID_HANDLE},
      {"extent of a stale context", [&] { return GetTextExtentPoint32W(stale, u"a", 1, &size) != 0; },
       ERROR_INVALID_HANDLE},
      {"extent of length -1", [&] { return GetTextExtentPoint32W(c.dc(), u"a", -1, &size) != 0; },
       ERROR_INVALID_PARAMETER},
      {"extent of a null text", [&] { return GetTextExtentPoint32W(c.dc(), nullptr, 3, &size) != 0; },
       ERROR_INVALID_PARAMETER},
      {"extent into null", [&] { return GetTextExtentPoint32W(c.dc(), u"a", 1, nullptr) != 0; },
       ERROR_INVALID_PARAMETER},
      {"ex extent of length -1",
       [&] { return GetTextExtentExPointW(c.dc(), u"a", -1, 5, &fit, widths, &size) != 0; },
       ERROR_INVALID_PARAMETER},
      {"metrics of a null context", [&] { return GetTextMetricsW(nullptr, &tm) != 0; }, ERROR_INVALID_HANDLE},
      {"metrics into null", [&] { return GetTextMetricsW(c.dc(), nullptr) != 0; }, ERROR_INVALID_PARAMETER},
      {"TextOut of length -1", [&] { return TextOutW(c.dc(), 0, 0, u"a", -1) != 0; },
       ERROR_INVALID_PARAMETER},
      {"TextOut on a stale context", [&] { return TextOutW(stale, 0, 0, u"a", 1) != 0; },
       ERROR_INVALID_HANDLE},
      {"DrawText without a rectangle", [&] { return DrawTextW(c.dc(), u"a", 1, nullptr, 0) != 0; },
       ERROR_INVALID_PARAMETER},
      {"DrawText of a null text", [&] { return DrawTextW(c.dc(), nullptr, 2, &r, 0) != 0; },
       ERROR_INVALID_PARAMETER},
      {"char widths backwards", [&] { return GetCharWidth32W(c.dc(), 'b', 'a', widths) != 0; },
       ERROR_INVALID_PARAMETER},
      {"char widths into null", [&] { return GetCharWidth32W(c.dc(), 'a', 'b', nullptr) != 0; },
       ERROR_INVALID_PARAMETER},
      {"font of null", [&] { return CreateFontIndirectW(nullptr) != nullptr; }, ERROR_INVALID_PARAMETER},
  };
  for (const Case& k : cases) {
    // Cleared before every call, so that an error left by the previous case cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(k.call()) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }
  // What Win32 accepts: lone surrogates, no extents array, a null-terminated DrawText.
  EXPECT_TRUE(GetTextExtentExPointW(c.dc(),
                                    u"a\xD800"
                                    "b",
                                    3, 5, &fit, nullptr, &size));
  // The halves of a pair in the wrong order, so each one stands alone. In the literal before, "b"
  // is a separate piece because it is a hex digit and would otherwise become part of the escape.
  EXPECT_TRUE(TextOutW(c.dc(), 0, 0, u"\xDC00\xD800", 2));
  // A null text is accepted when its length is 0; with length 3 it is refused above.
  EXPECT_TRUE(TextOutW(c.dc(), 0, 0, nullptr, 0));
  EXPECT_GT(DrawTextW(c.dc(), u"abc", -1, &r, DT_CALCRECT), 0);
}

}  // namespace

namespace {

// Draws a title into a bar 50 pixels wide and 18 high on a black surface and counts coloured
// pixels inside and outside of it.
TEST_F(TextCalls, CaptionTitleStaysInItsBar) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 40);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  platform::drawCaptionText(cr, RECT{10, 10, 60, 28}, u"Frame title that is long");
  cairo_destroy(cr);
  // Cairo requires pending drawing to be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y) {
    // Rows are found by the stride, in bytes, which may be larger than the width times four.
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                       y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < 120; ++x) {
      // The top byte of an RGB24 pixel is unused and undefined, so it is masked out before
      // comparing with black.
      bool ink = (row[x] & 0xFFFFFF) != 0;
      // Half-open like the RECT: columns 10 to 59 and rows 10 to 27 belong to the bar.
      bool in = x >= 10 && x < 60 && y >= 10 && y < 28;
      (in ? inside : outside) += ink ? 1 : 0;
    }
  }
  cairo_surface_destroy(s);
  // Makes sure that a title was drawn at all; otherwise the check for nothing outside would pass
  // on an empty surface.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
