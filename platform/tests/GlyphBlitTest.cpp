// Text laid straight onto image pixels must give exactly the pixels cairo gives: the same runs
// are drawn both ways onto the same noise, under clips of several rectangles and translations,
// in both pixel formats, with runs whose glyphs overlap (cairo sums those into one mask first).
// Targets and runs the direct path cannot match are refused with nothing drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/text/FontMatch.h"
#include "platform/text/GlyphBlit.h"
#include "platform/text/LogicalFont.h"
#include "platform/text/TextMeasure.h"

namespace {

using platform::FontFace;
using platform::GlyphTarget;

// Pins the test fonts first, so the glyphs do not depend on which fonts the machine has. The
// negative lfHeight asks for a character height rather than a cell height. A failure is recorded
// here and gives null, so callers must check the result before using it.
std::shared_ptr<FontFace> blitFace(int height, int weight) {
  std::string error;
  EXPECT_TRUE(platform::pinTestFonts(&error)) << error;
  LOGFONTW log{};
  log.lfHeight = -height;
  log.lfWeight = weight;
  std::u16string family = u"DejaVu Sans";
  // Copies no terminator: `log{}` zeroed the whole name array, so the character after the 11
  // copied ones is already 0.
  std::memcpy(log.lfFaceName, family.data(), family.size() * sizeof(char16_t));
  auto font = platform::LogicalFont::create(log, &error);
  EXPECT_TRUE(font) << error;
  return font ? font->face() : nullptr;
}

// An image of random bytes (the alpha byte too: the arithmetic never looks at what it means).
cairo_surface_t* noiseImage(cairo_format_t format, int w, int h, unsigned seed) {
  // The same format, size and seed give the same bytes, which is how a test gets two identical
  // starting images. The caller destroys the surface.
  cairo_surface_t* s = cairo_image_surface_create(format, w, h);
  std::mt19937 random(seed);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Fills whole strides, row padding included, so that sameBytes can compare the buffers in one
  // go.
  for (int i = 0; i < cairo_image_surface_get_stride(s) * h; ++i)
    data[i] = static_cast<unsigned char>(random());
  // Cairo must be told that the pixels were changed behind its back before it draws on the
  // surface.
  cairo_surface_mark_dirty(s);
  return s;
}

// Both surfaces must have the same format and size, as only the measures of `a` are used. The
// comparison is exact, with no tolerance, and takes in the unused byte of RGB24 pixels too.
bool sameBytes(cairo_surface_t* a, cairo_surface_t* b) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  int bytes = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
  return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), std::size_t(bytes)) ==
         0;
}

// Parallel arrays: faces[i] belongs to glyphs[i], so both must have the same length.
struct GlyphRun {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<std::uint32_t> faces;
};

GlyphRun textRun(FontFace& face, const std::u16string& text, int x, int baseline) {
  GlyphRun run;
  platform::placeGlyphs(face, text.data(), int(text.size()), x, baseline, &run.glyphs, &run.faces);
  return run;
}

// Glyphs `step` pixels apart, closer than their ink: neighbours share pixels.
GlyphRun crowdedRun(FontFace& face, const std::u16string& text, int x, int baseline, int step) {
  GlyphRun run;
  for (char16_t c : text) {
    // The glyph's own advance is ignored; only `step` moves the pen.
    run.glyphs.push_back(cairo_glyph_t{face.glyph(c).index, double(x), double(baseline)});
    run.faces.push_back(0);
    x += step;
  }
  return run;
}

struct BlitCase {
  char const* name;
  cairo_format_t format;
  int height;
  int weight;
  // Whole-pixel translation applied to both contexts; the clip and the limit are not moved by it.
  int dx, dy;
  COLORREF colour;
  bool crowded;
  bool limited = false;  // a further clip rectangle, as DrawTextW's
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of its raw
// bytes.
void PrintTo(const BlitCase& c, std::ostream* os) {
  *os << c.name;
}

class GlyphBlit : public ::testing::TestWithParam<BlitCase> {};

// Cairo draws on `theirs` and blitGlyphs on `ours`, from the same noise, and every byte must agree
// at the end. Pixels outside the clip are checked as well, since they must still hold the noise.
TEST_P(GlyphBlit, DrawsTheSamePixelsAsCairo) {
  const BlitCase& c = GetParam();
  std::shared_ptr<FontFace> face = blitFace(c.height, c.weight);
  ASSERT_TRUE(face);
  const int w = 160, h = 70;
  cairo_surface_t* ours = noiseImage(c.format, w, h, 7);
  cairo_surface_t* theirs = noiseImage(c.format, w, h, 7);
  // Three rectangles, one cut through the middle of the text and one off the surface's edge.
  cairo_rectangle_int_t parts[] = {{0, 0, 37, 70}, {41, 8, 60, 19}, {105, 2, 80, 40}};
  // The rectangles leave columns 37 to 40 and 101 to 104 uncovered, and the third reaches column
  // 185 on a surface 160 wide.
  cairo_region_t* clip = cairo_region_create_rectangles(parts, 3);
  std::u16string texts[] = {u"ether4711 Tx 12.5 Mbps", u"fjWAVy|@%&", u"\uFFFF\u00e9\u00df\u0416"};
  int baseline = 14;
  std::vector<GlyphRun> runs;
  for (const std::u16string& text : texts) {
    // Starting at x = -3 puts the run's origin left of the surface unless dx makes up for it. A
    // crowded run of height 13 steps 13 / 3 = 4 pixels.
    runs.push_back(c.crowded ? crowdedRun(*face, text, -3, baseline, c.height / 3)
                             : textRun(*face, text, -3, baseline));
    // For height 24 the baselines are 14, 41 and 68, so the third line still meets the 70-pixel
    // surface.
    baseline += c.height + 3;
  }

  cairo_t* cr = cairo_create(theirs);
  for (int i = 0; i < cairo_region_num_rectangles(clip); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(clip, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  // Clipping comes before the translation, so the rectangles stay in surface pixels, as the region
  // given to plainGlyphTarget is. cairo_clip also empties the path, so the limit below starts a
  // new one and intersects with this clip.
  cairo_clip(cr);
  RECT limit{12, 20, 130, 47};
  if (c.limited) {
    cairo_rectangle(cr, limit.left, limit.top, limit.right - limit.left, limit.bottom - limit.top);
    cairo_clip(cr);
  }
  cairo_translate(cr, c.dx, c.dy);
  cairo_set_source_rgb(cr, GetRValue(c.colour) / 255.0, GetGValue(c.colour) / 255.0,
                       GetBValue(c.colour) / 255.0);
  // One cairo_show_glyphs call for each run, matching one blitGlyphs call for each run below:
  // overlapping glyphs are summed within a call, so splitting or joining runs could change the
  // pixels.
  for (const GlyphRun& run : runs) {
    cairo_set_scaled_font(cr, face->scaledFont());
    cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
  }

  // Nothing is drawn through this context; it only carries the translation that plainGlyphTarget
  // reads. The clip is passed separately as a region.
  cairo_t* plainContext = cairo_create(ours);
  cairo_translate(plainContext, c.dx, c.dy);
  GlyphTarget target;
  ASSERT_TRUE(platform::plainGlyphTarget(plainContext, ours, clip, &target));
  // Set after plainGlyphTarget has filled the target. The limit is in surface pixels with right
  // and bottom exclusive, like the second cairo clip above.
  target.limited = c.limited;
  target.limit = limit;
  for (const GlyphRun& run : runs)
    ASSERT_TRUE(platform::blitGlyphs(target, *face, run.glyphs.data(), run.faces.data(), run.glyphs.size(),
                                     c.colour));

  EXPECT_TRUE(sameBytes(ours, theirs));
  cairo_destroy(plainContext);
  cairo_destroy(cr);
  cairo_region_destroy(clip);
  cairo_surface_destroy(ours);
  cairo_surface_destroy(theirs);
}

// The names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Runs, GlyphBlit,
    ::testing::Values(
        BlitCase{"small", CAIRO_FORMAT_ARGB32, 11, FW_NORMAL, 0, 0, RGB(0, 0, 0), false},
        BlitCase{"smallRgb", CAIRO_FORMAT_RGB24, 11, FW_NORMAL, 3, 2, RGB(200, 30, 90), false},
        BlitCase{"bold", CAIRO_FORMAT_ARGB32, 13, FW_BOLD, -5, 7, RGB(10, 250, 128), false},
        BlitCase{"large", CAIRO_FORMAT_RGB24, 24, FW_NORMAL, 1, -4, RGB(255, 255, 255), false},
        BlitCase{"crowded", CAIRO_FORMAT_ARGB32, 13, FW_NORMAL, 2, 0, RGB(17, 34, 51), true},
        BlitCase{"limited", CAIRO_FORMAT_ARGB32, 13, FW_NORMAL, 1, 1, RGB(90, 60, 30), false, true},
        BlitCase{"crowdedLimited", CAIRO_FORMAT_RGB24, 15, FW_BOLD, 0, 0, RGB(0, 0, 255), true, true},
        BlitCase{"crowdedBoldRgb", CAIRO_FORMAT_RGB24, 18, FW_BOLD, 0, 3, RGB(240, 240, 16), true}),
    [](const ::testing::TestParamInfo<BlitCase>& info) { return info.param.name; });

// First come contexts and surfaces that plainGlyphTarget must turn down, then an accepted target
// with a run that blitGlyphs must turn down.
TEST(GlyphBlitTarget, RefusesWhatItCannotMatch) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, 20, 20);
  cairo_rectangle_int_t all{0, 0, 20, 20};
  cairo_region_t* clip = cairo_region_create_rectangle(&all);
  GlyphTarget target;
  struct Refused {
    char const* why;
    void (*set)(cairo_t*);
  };
  // Each entry changes one thing on a fresh context, so a refusal can only come from that change.
  // The group counts because cairo then draws to a temporary surface instead of the image.
  Refused refused[] = {
      {"a group", [](cairo_t* cr) { cairo_push_group(cr); }},
      {"another operator", [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_XOR); }},
      {"a scale", [](cairo_t* cr) { cairo_scale(cr, 2, 2); }},
      {"a rotation", [](cairo_t* cr) { cairo_rotate(cr, 0.1); }},
      {"half a pixel", [](cairo_t* cr) { cairo_translate(cr, 0.5, 0); }},
  };
  for (const Refused& r : refused) {
    cairo_t* cr = cairo_create(image);
    r.set(cr);
    EXPECT_FALSE(platform::plainGlyphTarget(cr, image, clip, &target)) << r.why;
    cairo_destroy(cr);
  }
  cairo_t* onAlpha = cairo_create(alpha);
  EXPECT_FALSE(platform::plainGlyphTarget(onAlpha, alpha, clip, &target)) << "an alpha-only surface";
  cairo_t* plain = cairo_create(image);
  // The context draws on `image` while `alpha` is named as its surface.
  EXPECT_FALSE(platform::plainGlyphTarget(plain, alpha, clip, &target)) << "another surface";
  cairo_translate(plain, 4, -3);
  // A translation by whole pixels is accepted, and this target serves the blit below.
  ASSERT_TRUE(platform::plainGlyphTarget(plain, image, clip, &target));
  EXPECT_EQ(target.dx, 4);
  EXPECT_EQ(target.dy, -3);

  // A glyph off whole pixels is left to cairo, and nothing of its run is drawn.
  std::shared_ptr<FontFace> face = blitFace(11, FW_NORMAL);
  ASSERT_TRUE(face);
  cairo_surface_flush(image);
  std::vector<unsigned char> before(
      cairo_image_surface_get_data(image),
      cairo_image_surface_get_data(image) + 20 * cairo_image_surface_get_stride(image));
  // The first glyph sits on whole pixels and the second at x = 9.5. Positions must therefore be
  // checked for the whole run before anything is drawn, or the first glyph would already have
  // changed the image.
  cairo_glyph_t glyphs[] = {{face->glyph('A').index, 2, 12}, {face->glyph('B').index, 9.5, 12}};
  EXPECT_FALSE(platform::blitGlyphs(target, *face, glyphs, nullptr, 2, RGB(255, 0, 0)));
  EXPECT_EQ(std::memcmp(before.data(), cairo_image_surface_get_data(image), before.size()), 0);

  cairo_destroy(plain);
  cairo_destroy(onAlpha);
  cairo_region_destroy(clip);
  cairo_surface_destroy(alpha);
  cairo_surface_destroy(image);
}

}  // namespace
