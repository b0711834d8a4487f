// Characters the chosen face lacks come from another font that has them, found through
// fontconfig: a CJK string measures and draws with the stand-in's glyphs (not the face's
// missing-glyph box), measuring and drawing agree, and a face with no stand-in still draws its
// box. The pinned test fonts are used, with the fallback font added to them here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SectionCanvas.h"
#include "platform/Win32.h"
#include "platform/text/FontMatch.h"

namespace {

using Canvas = gdi_testing::SectionCanvas;

const std::string fallbackFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const std::u16string cjk = u"\u4E2D\u6587\u540D";  // a device name of three characters
const std::u16string box = u"\uFFFF\uFFFF\uFFFF";  // a non-character no font has: three boxes

struct Drawn {
  std::vector<int> extents;
  RECT ink{};
  bool operator==(const Drawn& o) const { return extents == o.extents && EqualRect(&ink, &o.ink); }
};

Drawn measureAndDraw(const std::u16string& text, Canvas& canvas) {
  HDC dc = canvas.dc();
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  Drawn d;
  d.extents.assign(text.size(), 0);
  SIZE size{};
  int fit = 0;
  EXPECT_TRUE(
      GetTextExtentExPointW(dc, text.data(), int(text.size()), 100000, &fit, d.extents.data(), &size));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  EXPECT_TRUE(TextOutW(dc, 2, 2, text.data(), int(text.size())));
  d.ink = canvas.ink();
  return d;
}

class GlyphFallback : public ::testing::Test {
 protected:
  void TearDown() override {
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  }
};

TEST_F(GlyphFallback, ACjkStringDrawsFromAFontThatHasItAndMeasuresAsDrawn) {
  std::string error;
  ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  Canvas boxesOnly(200, 40), cjkBoxes(200, 40);
  Drawn boxes = measureAndDraw(box, boxesOnly);
  Drawn noStandIn = measureAndDraw(cjk, cjkBoxes);
  // Without a font that has them, the characters are the face's boxes.
  EXPECT_EQ(noStandIn, boxes);
  EXPECT_TRUE(cjkBoxes.samePixels(boxesOnly));

  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  ASSERT_TRUE(platform::useOnlyFontFiles(
      {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSans-Bold.ttf", dejavu + "DejaVuSansMono.ttf",
       dejavu + "DejaVuSansMono-Bold.ttf", fallbackFont},
      &error))
      << error;
  Canvas standIn(200, 40);
  Drawn found = measureAndDraw(cjk, standIn);
  EXPECT_NE(found.extents, boxes.extents) << "advances are still the box's";
  EXPECT_FALSE(standIn.samePixels(boxesOnly)) << "pixels are still the boxes";
  // Ideographs are as wide as they are high: each about the font's em, all three alike.
  int first = found.extents[0];
  EXPECT_EQ(found.extents[1] - found.extents[0], first);
  EXPECT_EQ(found.extents[2] - found.extents[1], first);
  EXPECT_GE(first, 9);
  // What was drawn lies within what was measured, from where it was drawn.
  ASSERT_LT(found.ink.left, found.ink.right) << "nothing drawn";
  EXPECT_GE(found.ink.left, 2);
  EXPECT_LE(found.ink.right, 2 + found.extents.back());
  // Latin text around the stand-ins keeps the face's own glyphs and widths.
  Canvas latinBefore(10, 10), latinAfter(10, 10);
  SIZE a{}, b{};
  HDC dc = latinAfter.dc();
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ab\u4E2Dcd", 5, &a));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abcd", 4, &b));
  EXPECT_EQ(a.cx - b.cx, first);
}

}  // namespace
