// The font manager over the pinned DejaVu files, font records, text measuring and the word wrap
// of text blocks (with a fuzzer of the wrap's invariants).
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "base/BaseContext.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "drawing/TextBlock.h"
#include "drawing/TextOps.h"
#include "platform/Loop.h"
#include "runtime/UtfCodec.h"

using namespace drawing_testing;

namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.emplace();
    fonts = new FontManager(samplerFontFiles());
  }
  void TearDown() override {
    fonts = nullptr;
    context.reset();
  }
  struct Family {
    uint32_t id;
    std::string name;
    uint32_t styles;
  };
  std::vector<Family> families() {
    std::vector<Family> out;
    IEnum* all = fonts->getFamilies();
    for (BaseObject* e = all->next(nullptr); e; e = all->next(e))
      out.push_back({e->getId(), e->name().c_str(), static_cast<FontFamily*>(e)->styles});
    return out;
  }
  // The font file that cairo's FreeType face of a scaled font was made from.
  std::string fileOf(ScaledFont* font) {
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(font->getCairoFont());
    EXPECT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_FT);
    return fileOfFace(face);
  }
  static std::string fileOfFace(cairo_font_face_t* face);

  std::optional<BaseContext> context;
  ref_ptr<FontManager> fonts;
};

}  // namespace

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

namespace {

std::string FontTest::fileOfFace(cairo_font_face_t* face) {
  // A scaled font made from the face tells its FreeType face's file through fontconfig's pattern
  // of the face: ask it from a scaled font at 10 pixels.
  cairo_matrix_t m, id;
  cairo_matrix_init_scale(&m, 10, 10);
  cairo_matrix_init_identity(&id);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_scaled_font_t* sf = cairo_scaled_font_create(face, &m, &id, o);
  cairo_font_options_destroy(o);
  FT_Face ft = cairo_ft_scaled_font_lock_face(sf);
  std::string name = ft ? std::string(ft->family_name) + "/" + ft->style_name : "";
  cairo_ft_scaled_font_unlock_face(sf);
  cairo_scaled_font_destroy(sf);
  return name;
}

TEST_F(FontTest, FamiliesAndStyleBitsComeFromTheGivenFilesOnly) {
  std::vector<Family> got = families();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "DejaVu Sans");
  EXPECT_EQ(got[0].id, 1u);
  // Regular, Bold, and Oblique counted as italic; no bold italic file.
  EXPECT_EQ(got[0].styles, font_style::regular | font_style::bold | font_style::italic);
  EXPECT_EQ(got[1].name, "DejaVu Sans Mono");
  EXPECT_EQ(got[1].id, 2u);
  EXPECT_EQ(got[1].styles, font_style::regular);
  IEnum* all = fonts->getFamilies();
  EXPECT_EQ(all->find(2), all->next(all->next(nullptr)));
  EXPECT_EQ(all->find(0xFFFFFFFF), nullptr);
}

TEST_F(FontTest, RefusedFilesAreSkippedAndTheRestLoads) {
  ScratchDir dir;
  testing_files::writeFile(dir / "broken.ttf", "no font at all");
  vector<string> paths = samplerFontFiles();
  paths.push_back(dir.z("broken.ttf"));
  paths.push_back(dir.z("missing.ttf"));
  ref_ptr<FontManager> manager = new FontManager(paths);
  EXPECT_EQ(manager->getFamilies()->next(nullptr)->name(), "DejaVu Sans");
  ref_ptr<FontManager> none = new FontManager(vector<string>{dir.z("broken.ttf")});
  EXPECT_EQ(none->getFamilies()->next(nullptr), nullptr);
  // No font at all: the toy face keeps text drawable.
  ref_ptr<FontFace> face = none->getFace("DejaVu Sans", false, false);
  ASSERT_TRUE(face);
  EXPECT_EQ(cairo_font_face_get_type(face->getCairoFace()), CAIRO_FONT_TYPE_TOY);
  EXPECT_EQ(none->getFace("Other", true, true), face);
}

TEST_F(FontTest, RecordsResolveToFacesAndSizes) {
  struct Case {
    int32_t height;
    int32_t weight;
    bool italic;
    char const* face;
    char const* file;  // family/style of the face matched, empty: no font
    double size;
  } const cases[] = {
      {-12, 400, false, "DejaVu Sans", "DejaVu Sans/Book", 12},
      {12, 700, false, "DejaVu Sans", "DejaVu Sans/Bold", 12},
      {-20, 400, true, "DejaVu Sans", "DejaVu Sans/Oblique", 20},
      {-11, 400, false, "DejaVu Sans Mono", "DejaVu Sans Mono/Book", 11},
      // An empty name asks for the default family, which these files do not have: the nearest
      // bold face.
      {-14, 700, false, "", "DejaVu Sans/Bold", 14},
      {0, 400, false, "DejaVu Sans", "", 0},
      {2049, 400, false, "DejaVu Sans", "", 0},
      {-2048, 400, false, "DejaVu Sans", "DejaVu Sans/Book", 2048},
      {INT32_MIN, 400, false, "DejaVu Sans", "", 0},
  };
  for (Case const& c : cases) {
    ref_ptr<ScaledFont> font =
        fonts->getFontForRecord(FontRecord::make(c.height, c.weight, c.italic, c.face));
    if (!*c.file) {
      EXPECT_FALSE(font) << c.height;
      continue;
    }
    ASSERT_TRUE(font) << c.height;
    EXPECT_EQ(fileOf(font), c.file) << c.face << " " << c.weight;
    cairo_matrix_t m;
    cairo_scaled_font_get_font_matrix(font->getCairoFont(), &m);
    EXPECT_EQ(m.xx, c.size);
    EXPECT_EQ(m.yy, c.size);
  }
  // A short stored record is padded: four bytes of height alone name the default family.
  vector<uint8_t> shortRecord{0xF4, 0xFF, 0xFF, 0xFF};
  ref_ptr<ScaledFont> padded = fonts->getFontForRecord(shortRecord);
  ASSERT_TRUE(padded);
  EXPECT_EQ(fileOf(padded), "DejaVu Sans/Book");
}

TEST_F(FontTest, CachesHandOutTheSameObjects) {
  ref_ptr<FontFace> a = fonts->getFace("DejaVu Sans", true, false);
  EXPECT_EQ(fonts->getFace("DejaVu Sans", true, false), a);
  EXPECT_NE(fonts->getFace("DejaVu Sans", false, false), a);
  EXPECT_EQ(fonts->getScaledFont(a, 13), fonts->getScaledFont(a, 13));
  EXPECT_NE(fonts->getScaledFont(a, 13), fonts->getScaledFont(a, 14));
  EXPECT_FALSE(fonts->getScaledFont(nullptr, 13));
  vector<uint8_t> record = FontRecord::make(-13, 700, false, "DejaVu Sans");
  EXPECT_EQ(fonts->getFontForRecord(record), fonts->getScaledFont(a, 13));
  EXPECT_FALSE(fonts->getFileFace(1));  // local files have no server file ids
  ref_ptr<ScaledFont> fallback = fonts->getDefaultFont();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fileOf(fallback), "DejaVu Sans/Book");
}

TEST_F(FontTest, SubscribersHearOfLoadedFontsAtTheNextLoopTurn) {
  int calls = 0;
  ref_ptr<IBase> handle = fonts->subscribe([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  platform::pumpUntilIdle();
  EXPECT_EQ(calls, 1);
  platform::pumpUntilIdle();
  EXPECT_EQ(calls, 1);
  // Withdrawn before the turn: never called.
  int late = 0;
  ref_ptr<IBase> withdrawn = fonts->subscribe([&] { ++late; });
  withdrawn = nullptr;
  // Releasing its own handle from inside the call is fine.
  ref_ptr<IBase> self;
  self = fonts->subscribe([&] { self = nullptr; });
  platform::pumpUntilIdle();
  EXPECT_EQ(late, 0);
  EXPECT_FALSE(self);
}

TEST_F(FontTest, MeasuringAndCentringLines) {
  ref_ptr<ScaledFont> font = fonts->getFontForRecord(FontRecord::make(-20, 400, false, "DejaVu Sans"));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
  cairo_t* cr = cairo_create(s);
  cairo_set_scaled_font(cr, font->getCairoFont());
  Point one = measureText(cr, "Wide line");
  Point two = measureText(cr, "x\r\nWide line");
  EXPECT_EQ(two.x, one.x);
  EXPECT_EQ(two.y, int(2 * font->getHeight()));
  EXPECT_EQ(one.y, int(font->getHeight()));
  EXPECT_EQ(font->measure("x\r\nWide line").x, one.x);
  EXPECT_EQ(font->measure("x\r\nWide line").y, two.y);
  // Broken UTF-8 is replaced, and the font stays usable afterwards.
  EXPECT_GT(font->getTextWidth(string("a\xC3(b")), 0);
  EXPECT_GT(measureText(cr, string("\xFF\xFE")).x, 0);
  EXPECT_EQ(cairo_scaled_font_status(font->getCairoFont()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  // Centred: ink lies symmetrically in the box, within a pixel of rounding and bearings.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  showTextCentered(cr, Point{0, 10}, Point{200, 30}, "Wide line");
  cairo_surface_flush(s);
  int left = 200, right = 0;
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (data[y * cairo_image_surface_get_stride(s) + x * 4 + 1] < 128) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
  EXPECT_NEAR(left, 200 - right, 3);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  EXPECT_EQ(trimLineEnds("a\r\n\n\r"), "a");
}

TEST(TextBlock, WrapsAtBlanksCutsLongWordsAndHonoursTheHeightLimit) {
  ref_ptr<FixedFont> font = new FixedFont(10, 10);
  struct Case {
    char const* text;
    int width;
    int height;
    bool fitted;
    std::vector<std::string> lines;
  } const cases[] = {
      {"a b c", 30, -1, true, {"a b", "c"}},
      {"abcdefgh", 30, -1, true, {"abc", "def", "gh"}},
      {"one two three", -1, -1, true, {"one two three"}},
      {"l1\r\nl2\r\nl3", -1, 20, false, {"l1", "l2"}},
      {"l1\r\nl2", -1, 20, true, {"l1", "l2"}},
      {"wide words here", 5, -1, true, {"w", "i", "d", "e", "w", "o", "r", "d", "s", "h", "e", "r", "e"}},
      {"x\xC3\xA9y\xE2\x82\xACz", 20, -1, true, {"x\xC3\xA9", "y\xE2\x82\xAC", "z"}},
  };
  for (Case const& c : cases) {
    TextBlock block;
    EXPECT_EQ(block.setText(font, c.text, c.width, c.height), c.fitted) << c.text;
    std::vector<std::string> got;
    for (string const& line : block.lines())
      got.push_back(line.c_str());
    EXPECT_EQ(got, c.lines) << c.text;
  }
  TextBlock none;
  EXPECT_FALSE(none.setText(nullptr, "x", -1, -1));
}

TEST_F(FontTest, RealFontWrapMatchesMeasuredPrefixes) {
  ref_ptr<ScaledFont> font = fonts->getFontForRecord(FontRecord::make(-13, 400, false, "DejaVu Sans"));
  TextBlock block;
  // A limit that holds exactly "a b" keeps "a b" on the first line (the blank after it has no ink).
  ASSERT_TRUE(block.setText(font, "a b c", int(std::ceil(font->getTextWidth("a b"))), -1));
  ASSERT_EQ(block.lines().size(), 2u);
  EXPECT_EQ(block.lines()[0], "a b");
  EXPECT_EQ(block.lines()[1], "c");
  // A word longer than the limit is cut at the longest prefix that fits.
  int limit = int(std::ceil(font->getTextWidth("abcd")));
  ASSERT_GT(font->getTextWidth("abcde"), limit);
  ASSERT_TRUE(block.setText(font, "abcdefghij", limit, -1));
  EXPECT_EQ(block.lines()[0], "abcd");
  for (string const& line : block.lines())
    EXPECT_LE(font->getTextWidth(line), limit) << line.c_str();
  // Right alignment: every line ends at x + the width limit.
  ASSERT_TRUE(block.setText(font, "short\r\nlonger line", 200, -1));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 260, 60);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  block.draw(cr, 10, 5, 1);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  double height = font->getHeight();
  for (int line = 0; line < 2; ++line) {
    int right = 0;
    for (int y = 5 + int(line * height); y < 5 + int((line + 1) * height); ++y)
      for (int x = 0; x < 260; ++x)
        if (data[y * stride + x * 4 + 1] < 200)
          right = std::max(right, x + 1);
    EXPECT_NEAR(right, 210, 2) << line;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  EXPECT_EQ(block.getSize().y, int(2 * height));
}

// Random texts of ASCII words, multi-byte code points, CR LF and broken sequences, at random
// widths: the wrap ends, each line is well-formed and within the limit or a single code point,
// and the lines give back the text without the blanks and line breaks taken out.
TEST_F(FontTest, WrapFuzzerEndsSplitsNoSequenceAndRejoinsTheText) {
  ref_ptr<ScaledFont> font = fonts->getFontForRecord(FontRecord::make(-12, 400, false, "DejaVu Sans"));
  std::mt19937 random(20261215);
  char const* const pieces[] = {
      "a",    "word", " ",    " ",   "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xC3", "\xFF", "\x80", "WWW", "\n",   "\r",       "iii"};
  auto strip = [](std::string const& s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\r' && c != '\n')
        out += c;
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int n = int(random() % 40);
    for (int i = 0; i < n; ++i)
      text += pieces[random() % (sizeof pieces / sizeof *pieces)];
    int width = int(random() % 120) - 1;
    TextBlock block;
    (void)block.setText(font, string(text.data(), unsigned(text.size())), width, -1);
    std::string joined;
    for (string const& line : block.lines()) {
      ASSERT_TRUE(isValidUtf8(line.data(), line.size())) << text;
      if (width >= 0 && font->getTextWidth(line) > width) {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(line.data());
        utf::decodeUtf8(p, p + line.size());
        EXPECT_EQ(p, reinterpret_cast<unsigned char const*>(line.data()) + line.size())
            << "only a single code point may pass the limit: " << text;
      }
      joined += line.c_str();
    }
    string clean = cleanText(string(text.data(), unsigned(text.size())));
    EXPECT_EQ(strip(joined), strip(std::string(clean.data(), clean.size()))) << text;
  }
}

}  // namespace
