// The pie drawer: slices by mode and limit with the rest in a grey "other", colours that stay
// with their keys and are freed for new ones, grey instead of a stop when colours run out, sums
// past 32 bits, fixed items, and the drawn slices read back from the pixels across repaints
// (the largest keeps its angle).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "PieTesting.h"

namespace pie_drawer_test {

using namespace pie_testing;

// These are server colours laid out as 0x00BBGGRR, so red sits in the lowest byte. pixelOf swaps
// them to 0xRRGGBB before any comparison with a painted pixel.
uint32_t const red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, yellow = 0x00FFFF, magenta = 0xFF00FF;

// Copies by pointer and length, which gives gtest a type it can compare, sort and print in failure
// messages.
std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

struct SliceCase {
  char const* name;
  std::vector<uint32_t> colors;
  int limit;  // -1: the drawer's own
  int mode;
  std::vector<std::pair<char const*, uint32_t>> items;
  std::vector<std::pair<char const*, uint64_t>> expected;  // "other" is grey
};

// Each case builds its own list and pie, so no colour or setting carries over from the case
// before.
TEST(PieDrawerTest, SlicesByModeAndLimit) {
  std::vector<SliceCase> const cases = {
      {"no colours: every value in grey other", {}, -1, pie_mode::sum, {{"a", 5}, {"b", 3}}, {{"other", 8}}},
      {"six keys, limit 4",
       {red, green, blue, yellow, magenta},
       -1,
       pie_mode::sum,
       {{"a", 1}, {"b", 6}, {"c", 2}, {"d", 5}, {"e", 3}, {"f", 4}},
       {{"b", 6}, {"d", 5}, {"f", 4}, {"e", 3}, {"other", 3}}},
      {"sum per key", {red, green}, -1, pie_mode::sum, {{"a", 5}, {"a", 7}, {"b", 2}}, {{"a", 12}, {"b", 2}}},
      {"maximum per key",
       {red, green},
       -1,
       pie_mode::maximum,
       {{"a", 5}, {"a", 7}, {"b", 2}},
       {{"a", 7}, {"b", 2}}},
      {"count per key",
       {red, green},
       -1,
       pie_mode::count,
       {{"a", 5}, {"a", 7}, {"b", 0}},
       {{"a", 2}, {"b", 1}}},
      {"zero values and empty keys left out",
       {red, green},
       -1,
       pie_mode::sum,
       {{"a", 0}, {"", 9}, {"b", 4}},
       {{"b", 4}}},
      {"equal values keep key order",
       {red, green},
       2,
       pie_mode::sum,
       {{"a", 3}, {"b", 3}, {"c", 3}},
       {{"a", 3}, {"b", 3}, {"other", 3}}},
      {"sums past 32 bits",
       {red},
       -1,
       pie_mode::sum,
       {{"a", 3000000000u}, {"a", 3000000000u}},
       {{"a", 6000000000ull}}},
  };
  for (SliceCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Objects objects;
    ref_ptr<TestPie> pie = new TestPie(c.colors);
    pie->setSource(objects.list());
    pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
    pie->setMode(c.mode);
    // With -1 the drawer's own limit stays, which the six-key case shows to be four: b, d, f and e
    // keep slices, while c with 2 and a with 1 are summed into an "other" of 3. That case supplies
    // five colours, so the limit decides there and not the palette.
    if (c.limit >= 0)
      pie->setSliceLimit(c.limit);
    // The items go in after the source, fields, mode and limit are set, and the slices are read
    // only after a paint.
    objects.set(c.items);
    Shot p(pie.get(), 300, 300);
    std::vector<std::pair<std::string, uint64_t>> got;
    for (auto& [key, s] : pie->slices()) {
      got.push_back({str(key), s.value});
      // The rest slice is recognised by its key text alone, so no case may use "other" as an
      // ordinary key.
      if (str(key) == "other") {
        EXPECT_EQ(s.color, PieDrawer::noColor);
      } else {
        EXPECT_GE(s.color, 0) << str(key);
      }
    }
    std::vector<std::pair<std::string, uint64_t>> want;
    for (auto const& [k, v] : c.expected)
      want.push_back({k, v});
    // The cases list their slices by size, but only the wanted list is sorted here. The comparison
    // therefore also requires slices() to iterate in ascending key order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(PieDrawerTest, ColoursStayWithKeysAndFreedOnesAreReused) {
  Objects objects;
  ref_ptr<TestPie> pie = new TestPie({red, green});
  pie->setSource(objects.list());
  pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
  uint32_t a = objects.add("a", 10);
  objects.add("b", 20);
  // One change for each added object. The counter starts at zero, so this also shows that setting
  // the source and the fields reported none.
  EXPECT_EQ(pie->changes, 2);
  { Shot p(pie.get(), 300, 300); }
  // A slice's color is an index that colorOf turns into a server colour, or noColor for grey. The
  // indices are copied because slice a is gone after the next paint.
  int const colorA = pie->slices().get("a")->color, colorB = pie->slices().get("b")->color;
  // The reuse check below means something only if the two keys hold different, real colours, hence
  // the assertions that stop the test.
  ASSERT_NE(colorA, colorB);
  ASSERT_GE(colorA, 0);
  ASSERT_GE(colorB, 0);
  // Both colours are taken at this point, so c can get one only if removing a has released its
  // own.
  objects.remove(a);
  objects.add("c", 30);
  { Shot p(pie.get(), 300, 300); }
  EXPECT_EQ(pie->slices().get("a"), nullptr);
  EXPECT_EQ(pie->slices().get("b")->color, colorB);
  EXPECT_EQ(pie->slices().get("c")->color, colorA);
}

TEST(PieDrawerTest, NoFreeColourGivesGrey) {
  Objects objects;
  ref_ptr<TestPie> pie = new TestPie({red});
  // A limit of three gives each key its own slice, which leaves the single colour as the only
  // thing that runs out. The largest value, a, gets it.
  pie->setSliceLimit(3);
  pie->setSource(objects.list());
  pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
  objects.set({{"a", 3}, {"b", 2}, {"c", 1}});
  Shot p(pie.get(), 300, 300);
  EXPECT_EQ(pie->slices().get("a")->color, 0);
  EXPECT_EQ(pie->slices().get("b")->color, PieDrawer::noColor);
  EXPECT_EQ(pie->slices().get("c")->color, PieDrawer::noColor);
  EXPECT_EQ(pie->getColor(), PieDrawer::noColor);
  ASSERT_EQ(pie->drawnSlices().size(), 3u);
  // Drawn slices hold the final server colour, not an index, so they are compared with grey
  // itself.
  for (auto const& d : pie->drawnSlices()) {
    if (str(d.key) != "a") {
      EXPECT_EQ(d.color, PieDrawer::grey);
    }
  }
}

// The slice boundaries met walking round the disc at 0.85 of the radius, in degrees.
// Pixels blended at an edge are skipped: only a change from one slice colour to another counts.
std::vector<double> boundaries(Shot const& p, PieDrawer* pie) {
  std::vector<uint32_t> pure;
  for (auto const& d : pie->drawnSlices())
    pure.push_back(pixelOf(d.color));
  auto isPure = [&](uint32_t c) { return std::find(pure.begin(), pure.end(), c) != pure.end(); };
  std::vector<double> out;
  uint32_t last = 0xFFFFFFFF;
  // Two rounds in steps of a tenth of a degree. The first only settles which colour came last, and
  // the second records, so an edge near angle 0 is met like any other. An edge at 45 degrees is
  // passed over at step 450 and recorded at step 4050.
  for (int i = 0; i < 7200; ++i) {
    double const deg = (i % 3600) / 10.0;
    uint32_t now = pixelAt(p, pie, deg * M_PI / 180, 0.85);
    // Neighbouring slices of the same colour show no edge here, so callers need distinct colours
    // for adjacent slices.
    if (!isPure(now) || now == last)
      continue;
    if (last != 0xFFFFFFFF && i >= 3600)
      out.push_back(deg);
    last = now;
  }
  return out;
}

// fmod keeps the sign of its argument, so a negative result gets a full turn added: -90 becomes
// 270, the same as a start of 3/2 pi.
double degrees(double radians) {
  double d = std::fmod(radians * 180 / M_PI, 360);
  return d < 0 ? d + 360 : d;
}

// The boundaries the drawer says it drew, read back from the pixels.
void expectDrawnAnglesInPixels(PieDrawer* pie, Shot const& p) {
  std::vector<double> seen = boundaries(p, pie);
  if (pie->drawnSlices().size() > 1) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(seen.size(), pie->drawnSlices().size());
  }
  for (auto const& d : pie->drawnSlices()) {
    double const start = degrees(d.start);
    bool found = seen.size() == 1;  // a single slice has no edge
    // The second comparison handles the wrap at 360. A start of 359.5 and an edge seen at 0.4
    // differ by 359.1 but lie only 0.9 degrees apart.
    for (double s : seen)
      found = found || std::fabs(s - start) < 2.5 || std::fabs(s - start) > 357.5;
    EXPECT_TRUE(found) << str(d.key) << " starts at " << start << " seen " << ::testing::PrintToString(seen);
    // Its middle, half-way out, has its colour.
    EXPECT_EQ(pixelAt(p, pie, d.start + d.sweep / 2, 0.5), pixelOf(d.color)) << str(d.key);
  }
}

TEST(PieDrawerTest, SliceAnglesAndColoursInPixelsAcrossRepaints) {
  Objects objects;
  ref_ptr<TestPie> pie = new TestPie({red, green, blue});
  pie->setSource(objects.list());
  pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
  objects.set({{"a", 50}, {"b", 30}, {"c", 20}});
  {
    Shot p(pie.get(), 400, 300);
    // A new largest slice stands centred on angle 0.
    EXPECT_EQ(pie->drawnSlices().back().key, "a");
    // The values total 100, so a sweeps half the disc. Centred on angle 0 it starts a quarter turn
    // earlier, expressed one turn up as 3/2 pi.
    EXPECT_NEAR(pie->drawnSlices().back().start, -M_PI / 2 + 2 * M_PI, 1e-9);
    EXPECT_EQ(pixelAt(p, pie.get(), 0, 0.5), pixelOf(pie->colorOf(pie->slices().get("a")->color)));
    expectDrawnAnglesInPixels(pie.get(), p);
  }
  // The total is still 100, so a now sweeps 144 degrees. To stay centred on 0 its start has to
  // move from 270 to 288 degrees.
  objects.set({{"a", 40}, {"b", 35}, {"c", 25}});
  {
    Shot p(pie.get(), 400, 300);
    // The largest keeps its place while values change.
    EXPECT_NEAR(degrees(pie->drawnSlices().back().start + pie->drawnSlices().back().sweep / 2), 0, 1e-6);
    expectDrawnAnglesInPixels(pie.get(), p);
  }
  // Read before the values change, because the next paint may store a new middle for b.
  double const middleOfB = pie->slices().get("b")->middle;
  objects.set({{"a", 10}, {"b", 60}, {"c", 25}});
  {
    Shot p(pie.get(), 400, 300);
    // b is now the largest: it stays where the last paint drew it.
    EXPECT_EQ(pie->drawnSlices().back().key, "b");
    // The stored middle is one full turn below the angle at which the largest slice is drawn, so
    // that turn is taken off.
    EXPECT_NEAR(pie->drawnSlices().back().start + pie->drawnSlices().back().sweep / 2 - 2 * M_PI, middleOfB,
                1e-6);
    expectDrawnAnglesInPixels(pie.get(), p);
  }
}

TEST(PieDrawerTest, SingleSliceIsAFullDisc) {
  Objects objects;
  ref_ptr<TestPie> pie = new TestPie({red, green});
  pie->setSource(objects.list());
  pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
  objects.set({{"only", 7}});
  Shot p(pie.get(), 300, 300);
  uint32_t const color = pixelOf(pie->colorOf(pie->slices().get("only")->color));
  // Samples 120 directions at three distances, so a seam or a radial line left in the disc would
  // show. The outermost stays inside the rim, away from blended pixels.
  for (int deg = 0; deg < 360; deg += 3) {
    for (double f : {0.1, 0.5, 0.9})
      EXPECT_EQ(pixelAt(p, pie.get(), deg * M_PI / 180, f), color) << deg << " " << f;
  }
}

TEST(PieDrawerTest, FixedItemsWithoutASource) {
  // The look has no colours at all, so the red and green found below can come only from the
  // addItem calls.
  ref_ptr<TestPie> pie = new TestPie({});
  // The pie is given pointers to these variables and reads them again at a later paint, so they
  // must outlive every paint. The zero item gets no slice, which leaves two.
  uint32_t used = 30, free = 10, none = 0;
  pie->addItem(&used, "used", red);
  pie->addItem(&free, "free", green);
  pie->addItem(&none, "none", blue);
  Shot p(pie.get(), 300, 300);
  ASSERT_EQ(pie->slices().size(), 2u);
  EXPECT_EQ(pie->colorOf(pie->slices().get("used")->color), red);
  EXPECT_EQ(pie->colorOf(pie->slices().get("free")->color), green);
  expectDrawnAnglesInPixels(pie.get(), p);
  // Written straight to the variable without telling the pie; the next paint has to pick it up.
  free = 30;
  Shot q(pie.get(), 300, 300);
  EXPECT_EQ(pie->slices().get("free")->value, 30u);
}

TEST(PieDrawerTest, LegendAndCaption) {
  Objects objects;
  ref_ptr<TestPie> pie = new TestPie({red, green});
  pie->setSource(objects.list());
  pie->setFields(Objects::value(), Objects::key(), Objects::keyText());
  pie->setCaption("Flows");
  objects.set({{"a long key name", 2500000}, {"b", 1}});
  { Shot p(pie.get(), 400, 300); }
  // Taken after a paint with a long key and a seven-digit value, so the shorter texts below would
  // need less room.
  int const width = pie->legendWidth();
  EXPECT_GT(width, 0);
  // A shorter legend keeps the width it had.
  objects.set({{"a", 1}, {"b", 1}});
  Shot p(pie.get(), 400, 300);
  EXPECT_EQ(pie->legendWidth(), width);
  // The disc stays left of the legend and above the caption.
  EXPECT_LT(pie->discX() + pie->discRadius(), 400 - width);
  EXPECT_LT(pie->discY() + pie->discRadius(), 300 - 14);
}

}  // namespace pie_drawer_test
