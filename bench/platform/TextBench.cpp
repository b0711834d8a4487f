// Text measuring and drawing speed with the pinned fonts: GetTextExtentExPointW of 100,000
// strings beside a bare FreeType advance loop and cairo's text extents over the same strings,
// DrawTextW wrapping of 1 KB, and 24 TextOutW runs of 80 cells beside cairo_show_glyphs.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/text/FontMatch.h"

namespace {

// Three benchmarks measure the same generated strings through GDI, FreeType and cairo, and report
// units per second from the shared total, so their rates compare directly. One more times the
// wrapping of a single text, and the last two draw the same 24 rows of characters through TextOutW
// and through cairo glyph runs. Strings, rows and glyph positions are prepared before the timed
// loops. The GDI benchmarks call pin() before they select a font, while the FreeType and glyph
// ones open font files by path.
const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void pin() {
  // A static initialiser runs once, so later calls cost only the check.
  static bool done = [] {
    std::string error;
    return platform::pinTestFonts(&error);
  }();
  (void)done;
}

// 100,000 strings of 4 to 40 units: words of ASCII and Latin-1 letters, digits and blanks.
const std::vector<std::u16string>& strings() {
  // Built on the first call and kept. The fixed seed gives the same strings in each run, which
  // keeps results comparable.
  static std::vector<std::u16string> all = [] {
    std::vector<std::u16string> out;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      // The multiplication wraps at 32 bits, as unsigned arithmetic allows. The low 8 bits are
      // dropped because in such a generator they repeat after short cycles.
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    const std::u16string letters =
        u"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ 0123456789 \u00E9\u00FC\u00DF\u00E0";
    for (int i = 0; i < 100000; ++i) {
      std::u16string s;
      // The remainder is 0..36, so lengths run from 4 to 40.
      int n = 4 + int(next() % 37);
      for (int k = 0; k < n; ++k)
        s += letters[next() % letters.size()];
      out.push_back(std::move(s));
    }
    return out;
  }();
  return all;
}

// Counts UTF-16 units, not strings, since the work grows with the length of the text.
std::size_t totalUnits() {
  std::size_t n = 0;
  for (const auto& s : strings())
    n += s.size();
  return n;
}

void BM_GetTextExtentExPoint(benchmark::State& state) {
  pin();
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // One slot per unit: 64 is enough for the longest string, which has 40.
  std::vector<int> extents(64);
  const auto& all = strings();
  SIZE probe{};
  // A context that measures nothing would give a meaningless fast time, so the benchmark stops
  // with an error instead.
  if (!GetTextExtentPoint32W(dc, u"Wg", 2, &probe) || probe.cx <= 0) {
    state.SkipWithError("no screen context to measure with");
    return;
  }
  for (auto _ : state) {
    for (const auto& s : all) {
      int fit = 0;
      SIZE size;
      // 120 is the width limit: fit receives how many units fit within it, and extents the running
      // widths.
      GetTextExtentExPointW(dc, s.data(), int(s.size()), 120, &fit, extents.data(), &size);
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(totalUnits()));
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_GetTextExtentExPoint)->Unit(benchmark::kMillisecond);

// The same work with FreeType alone: character map and advance of every unit, no cache.
void BM_FreeTypeAdvances(benchmark::State& state) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, dejaVuSans, 0, &face)) {
    state.SkipWithError("FreeType cannot open DejaVu Sans");
    return;
  }
  // A width of 0 means the same as the height, so both are 11 pixels.
  FT_Set_Pixel_Sizes(face, 0, 11);
  std::vector<int> extents(64);
  const auto& all = strings();
  for (auto _ : state) {
    for (const auto& s : all) {
      int width = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, s[i]), FT_LOAD_NO_HINTING, &advance);
        // Unhinted advances come as 16.16 fixed point. Adding half a pixel before the shift rounds
        // to the nearest whole one: 6.5 pixels is 425984, plus 32768 is 458752, and shifted by 16
        // that is 7. Each unit is rounded before it is added, so the running widths stay whole
        // pixels.
        width += int((advance + 0x8000) >> 16);
        extents[i] = width;
      }
      benchmark::DoNotOptimize(extents.data());
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(totalUnits()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeAdvances)->Unit(benchmark::kMillisecond);

// cairo's own measuring of the same strings (as UTF-8), whole strings only.
void BM_CairoTextExtents(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  std::vector<std::string> utf8;
  for (const auto& s : strings()) {
    std::string out;
    // Two bytes are enough because the letters used all lie below U+0800. U+00E9 becomes 0xC0 | 3
    // = 0xC3, then 0x80 | 0x29 = 0xA9. The conversion is done ahead of the loop, so it does not
    // count towards cairo's time.
    for (char16_t c : s) {
      char buf[4];
      int n = 0;
      if (c < 0x80) {
        buf[n++] = char(c);
      } else {
        buf[n++] = char(0xC0 | (c >> 6));
        buf[n++] = char(0x80 | (c & 0x3F));
      }
      out.append(buf, std::size_t(n));
    }
    utf8.push_back(std::move(out));
  }
  for (auto _ : state) {
    for (const auto& s : utf8) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, s.c_str(), &e);
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(totalUnits()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoTextExtents)->Unit(benchmark::kMillisecond);

void BM_DrawTextWrap1K(benchmark::State& state) {
  pin();
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::u16string text;
  const std::u16string words[] = {u"monitoring ", u"the ",       u"device ", u"interface ",
                                  u"answers ",    u"slowly\r\n", u"a ",      u"threshold "};
  // Cycles through the eight words until the text is long enough; the resize then cuts the last
  // word to give exactly 1024 units. One word in eight carries a CR LF, so forced breaks mix with
  // wrapped ones.
  for (int i = 0; text.size() < 1024; ++i)
    text += words[i % 8];
  text.resize(1024);
  RECT check{0, 0, 300, 0};
  // With DT_CALCRECT nothing is drawn: the call returns the text height and stores it in
  // check.bottom, from which the line count below is worked out.
  if (DrawTextW(dc, text.data(), int(text.size()), &check, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX) <= 0) {
    state.SkipWithError("DrawTextW measured nothing");
    return;
  }
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  state.counters["lines"] = double(check.bottom) / tm.tmHeight;
  for (auto _ : state) {
    // Set afresh in each pass, because DT_CALCRECT overwrites the rectangle and a narrowed width
    // would change the next wrap.
    RECT r{0, 0, 300, 0};
    benchmark::DoNotOptimize(
        DrawTextW(dc, text.data(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX));
  }
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_DrawTextWrap1K)->Unit(benchmark::kMicrosecond);

std::u16string cells(int row) {
  std::u16string s;
  for (int i = 0; i < 80; ++i)
    s += char16_t(u'!' + (row * 7 + i) % 90);
  return s;
}

// A terminal's repaint: 24 runs of 80 cells in the fixed font, opaque, into a memory context.
void BM_TextOut24Runs(benchmark::State& state) {
  pin();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 660;
  // A negative height makes the bitmap top-down, with the first row of pixels first in memory.
  info.bmiHeader.biHeight = -400;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, OPAQUE);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  std::vector<std::u16string> rows;
  for (int r = 0; r < 24; ++r)
    rows.push_back(cells(r));
  for (auto _ : state) {
    for (int r = 0; r < 24; ++r)
      TextOutW(dc, 0, r * tm.tmHeight, rows[std::size_t(r)].data(), 80);
  }
  // The bitmap has to be out of the context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_TextOut24Runs)->Unit(benchmark::kMicrosecond);

// The same glyphs placed beforehand and shown by cairo alone (with the opaque cell fill).
void BM_CairoShowGlyphs24Runs(benchmark::State& state) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) ||
      FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, &face)) {
    state.SkipWithError("FreeType cannot open DejaVu Sans Mono");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 660, 400);
  cairo_t* cr = cairo_create(surface);
  // The cairo face refers to the FreeType face without owning it, so face must stay open for as
  // long as cairo may use it.
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, cf);
  cairo_set_font_size(cr, 13);
  std::vector<std::vector<cairo_glyph_t>> runs;
  for (int r = 0; r < 24; ++r) {
    std::vector<cairo_glyph_t> g;
    std::u16string s = cells(r);
    for (int i = 0; i < 80; ++i)
      g.push_back(
          cairo_glyph_t{FT_Get_Char_Index(face, s[std::size_t(i)]), double(i * 8), double(r * 16 + 12)});
    runs.push_back(std::move(g));
  }
  for (auto _ : state) {
    for (int r = 0; r < 24; ++r) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      // 80 cells of 8 pixels make the 640 wide band, and 24 bands of 16 take 384 of the surface's
      // 400 rows.
      cairo_rectangle(cr, 0, r * 16, 640, 16);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_show_glyphs(cr, runs[std::size_t(r)].data(), 80);
    }
  }
  cairo_destroy(cr);
  cairo_font_face_destroy(cf);  // cairo may keep the face in its caches: FreeType's stays open
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoShowGlyphs24Runs)->Unit(benchmark::kMicrosecond);

}  // namespace
