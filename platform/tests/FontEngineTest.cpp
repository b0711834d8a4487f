// Fonts below the W calls: matching with the pinned DejaVu set, metrics of the stock fonts, and
// per-unit measuring (extents never fall, pairs share their extent, the fit count's boundary).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/LogicalFont.h"
#include "platform/text/TextMeasure.h"

using platform::LogicalFont;

namespace {

// Checks font matching, font metrics and text measuring directly through LogicalFont, FontFace and
// the measuring functions, with no device context involved. The suite pins the test fonts once
// before its first test, and the expected family names and pixel widths depend on that. Each test
// obtains a font from a LOGFONTW request or a stock index, then reads metrics and glyphs from its
// face. The measuring test passes one extents array from measureText to fitCount and compares the
// total with what placeGlyphs advances.
class FontEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  }
};

// Fields not set here stay zero. The copy stops at LF_FACESIZE - 1 units, so a long name is cut
// and the zeroed last unit still ends it.
LOGFONTW request(LONG height, LONG weight, BYTE pitchAndFamily, const char16_t* face = u"") {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfPitchAndFamily = pitchAndFamily;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
    log.lfFaceName[i] = face[i];
  return log;
}

TEST_F(FontEngine, PitchAndFamilyChooseSansOrMono) {
  // The last two rows set name against family bits: a known face name wins although the pitch byte
  // is 0, while an unknown one falls back to the family that FF_SWISS asks for.
  struct Case {
    LOGFONTW log;
    const char16_t* family;
    LONG weight;
  } cases[] = {
      {request(-11, FW_NORMAL, FF_SWISS | VARIABLE_PITCH), u"DejaVu Sans", 400},
      {request(-11, FW_BOLD, FF_SWISS | VARIABLE_PITCH), u"DejaVu Sans", 700},
      {request(-11, FW_NORMAL, FF_MODERN | FIXED_PITCH), u"DejaVu Sans Mono", 400},
      {request(-11, FW_BOLD, FF_MODERN | FIXED_PITCH), u"DejaVu Sans Mono", 700},
      {request(-11, FW_NORMAL, 0, u"DejaVu Sans Mono"), u"DejaVu Sans Mono", 400},
      {request(-11, FW_NORMAL, FF_SWISS, u"No Such Family"), u"DejaVu Sans", 400},
  };
  for (const Case& c : cases) {
    std::string error;
    auto font = LogicalFont::create(c.log, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->face()->familyName(), c.family);
    EXPECT_EQ(font->face()->metrics().tmWeight, c.weight);
  }
}

TEST_F(FontEngine, HeightIsCharacterOrCellHeight) {
  std::string error;
  // A negative height asks for the character height, so internal leading is subtracted before
  // comparing with 20. The positive height further down asks for the whole cell, and there
  // tmHeight itself must be 20.
  auto character = LogicalFont::create(request(-20, FW_NORMAL, FF_SWISS), &error);
  ASSERT_TRUE(character) << error;
  const TEXTMETRICW& m = character->face()->metrics();
  EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 20);
  EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
  auto cell = LogicalFont::create(request(20, FW_NORMAL, FF_SWISS), &error);
  ASSERT_TRUE(cell) << error;
  EXPECT_EQ(cell->face()->metrics().tmHeight, 20);
}

TEST_F(FontEngine, FixedFontHasOneAdvance) {
  auto fixed = LogicalFont::stock(11);  // ANSI_FIXED_FONT
  ASSERT_TRUE(fixed && fixed->face());
  auto& face = *fixed->face();
  EXPECT_FALSE(face.metrics().tmPitchAndFamily & TMPF_FIXED_PITCH);  // the bit means variable
  for (char16_t c : std::u16string(u"iWm.0"))
    EXPECT_EQ(face.glyph(c).advance, face.metrics().tmAveCharWidth) << char(c);
  EXPECT_EQ(face.glyph('W').advance, 8);
}

struct MeasureCase {
  const char* name;
  std::u16string text;
};

TEST_F(FontEngine, ExtentsNeverFallAndPairsShareTheirs) {
  const MeasureCase cases[] = {
      {"ascii", u"Hello, world"},
      {"latin1", u"gr\u00FC\u00DFe \u00E9t\u00E9"},
      {"missing glyph", u"a\u4E2Db"},
      {"pair", u"x\xD83D\xDE00y"},
      {"lone high", u"x\xD83Dy"},
      {"lone low", u"x\xDE00y"},
      {"tab", u"a\tb"},
      {"empty", u""},
  };
  auto gui = LogicalFont::stock(17);  // DEFAULT_GUI_FONT
  ASSERT_TRUE(gui && gui->face());
  platform::FontFace& face = *gui->face();
  for (const MeasureCase& c : cases) {
    int n = int(c.text.size());
    // The extra last element keeps its -1 unless measureText writes more than n extents. It also
    // keeps data() usable for the empty string.
    std::vector<int> extents(std::size_t(n) + 1, -1);
    int total = platform::measureText(face, c.text.data(), n, extents.data());
    EXPECT_EQ(extents[std::size_t(n)], -1) << c.name << ": wrote past the end";
    int previous = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(extents[std::size_t(i)], previous) << c.name << " unit " << i;
      previous = extents[std::size_t(i)];
    }
    EXPECT_EQ(n ? extents[std::size_t(n - 1)] : 0, total) << c.name;
    EXPECT_EQ(platform::measureText(face, c.text.data(), n, nullptr), total) << c.name;
    // Placing the glyphs for drawing advances exactly as far.
    std::vector<cairo_glyph_t> glyphs;
    EXPECT_EQ(platform::placeGlyphs(face, c.text.data(), n, 0, 0, &glyphs), total) << c.name;
    // The fit count at each unit's exact extent includes it, one pixel less leaves it out.
    for (int i = 0; i < n; ++i) {
      int e = extents[std::size_t(i)];
      // Units that share an extent fit together, so the count may exceed i + 1. In x, high, low, y
      // the extent at unit 1 equals that at unit 2, and fitting it gives at least 3, not 2.
      int fit = platform::fitCount(extents.data(), n, e);
      EXPECT_GE(fit, i + 1) << c.name << " unit " << i;
      EXPECT_LE(platform::fitCount(extents.data(), n, e - 1), i) << c.name << " unit " << i;
      // The bounds on fit come first because the test reads the units on both sides of the cut, at
      // fit - 1 and fit.
      EXPECT_FALSE(fit > 0 && fit < n && c.text[std::size_t(fit)] >= 0xDC00 &&
                   c.text[std::size_t(fit)] <= 0xDFFF && c.text[std::size_t(fit - 1)] >= 0xD800 &&
                   c.text[std::size_t(fit - 1)] <= 0xDBFF)
          << c.name << ": a pair split at " << fit;
    }
  }
  std::u16string pair = u"x\xD83D\xDE00y";
  int e[4];
  platform::measureText(face, pair.data(), 4, e);
  // Both halves carry the extent reached after the whole pair, so no width exists that admits the
  // high half alone.
  EXPECT_EQ(e[1], e[2]);
  EXPECT_GT(e[1], e[0]);
}

TEST_F(FontEngine, MissingGlyphsStillAdvance) {
  auto gui = LogicalFont::stock(17);
  platform::FontFace& face = *gui->face();
  // Index 0 is the font's missing glyph. It must still have a width, or text with unsupported
  // characters would collapse onto its neighbours.
  EXPECT_EQ(face.glyph(0x4E2D).index, 0u);  // DejaVu has no CJK
  EXPECT_GT(face.glyph(0x4E2D).advance, 0);
  EXPECT_NE(face.glyph('a').index, 0u);
}

}  // namespace
