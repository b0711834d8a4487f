// Axis label layouts: the value axis's step choice and edge drops, the explicit and proxy kinds,
// and the two time axes, with a font of fixed metrics so the pixel arithmetic is known.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "common/convert/ServerSettings.h"
#include "drawing/AxisLabelLayout.h"
#include "drawing/TimeAxisLabelLayout.h"
#include "drawing/ValueAxisLabelLayout.h"

using drawing_testing::FixedFont;

namespace {

// Copies the label texts in index order as std::string, so that a whole layout compares with one
// list. A label the layout drops is missing here, while one it blanks still counts and shows up as
// "".
std::vector<std::string> texts(AxisLabelLayout* layout) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < layout->getCount(); ++i)
    out.push_back(layout->getLabel(i).text.c_str());
  return out;
}

// The values in index order, not sorted: the value axis runs upward and the time axes run from the
// newest back, so an expected list pins the direction as well.
std::vector<double> values(AxisLabelLayout* layout) {
  std::vector<double> out;
  for (unsigned i = 0; i < layout->getCount(); ++i)
    out.push_back(layout->getLabel(i).value);
  return out;
}

// 1000 units over 200 pixels give a scale of 0.2, so a step of 200 puts the labels 40 pixels
// apart. The 6 pixels before and after are enough for the 13-pixel labels at 0 and 1000 to stay.
TEST(ValueAxisLabelLayout, ZeroToThousandOnAVerticalAxisStepsByTwoHundred) {
  ref_ptr<FixedFont> font = new FixedFont(13, 7);
  ref_ptr<ValueAxisLabelLayout> layout = new ValueAxisLabelLayout("", false, false, false);
  ASSERT_TRUE(layout->layout(0, 1000, 6, 200, 6, font, false));
  EXPECT_EQ(layout->getStep(), 200);
  EXPECT_EQ(values(layout), (std::vector<double>{0, 200, 400, 600, 800, 1000}));
  EXPECT_EQ(texts(layout), (std::vector<std::string>{"0", "200", "400", "600", "800", "1 K"}));
  EXPECT_DOUBLE_EQ(layout->getScale(), 0.2);
  // Index 6 is one past the last of the six labels: the answer is an empty label of value 0.
  EXPECT_EQ(layout->getLabel(6).text, string());
  EXPECT_EQ(layout->getLabel(6).value, 0);
}

TEST(ValueAxisLabelLayout, EdgeCasesOfRoomAndRange) {
  ref_ptr<FixedFont> font = new FixedFont(13, 7);
  struct Case {
    char const* name;
    double min, max;
    // Pixels before the axis, along it and after it. The totals in the case names are their sums:
    // 2 + 15 + 2 = 19 is under 20, and 3 + 24 + 3 = 30 is under the 39 that three 13-pixel labels
    // take. With 3 + 33 + 3 = 39 the layout succeeds, but 3 pixels are less than half a label, so
    // 0 and 10 drop and 5 stays.
    int before, length, after;
    // What layout() returns. True does not promise a label: with no room before, a single value
    // succeeds with an empty list.
    bool done;
    std::vector<double> labels;
  } const cases[] = {
      {"single value: smallest step, scale 0, one label", 0, 0, 6, 100, 6, true, {0}},
      {"no room before: the label at the start drops", 0, 0, 0, 100, 6, true, {}},
      {"total under 20", 0, 10, 2, 15, 2, false, {}},
      {"total 29: too few labels", 0, 10, 2, 25, 2, false, {}},
      {"total 30 but under three 13-pixel labels", 0, 10, 3, 24, 3, false, {}},
      {"room for three labels", 0, 10, 7, 33, 7, true, {0, 5, 10}},
      {"half a label of room short at both ends", 0, 10, 3, 33, 3, true, {5}},
      {"min above max", 5, 1, 6, 200, 6, false, {}},
      {"min not finite", -std::numeric_limits<double>::infinity(), 1, 6, 200, 6, false, {}},
      {"max not a number", 0, std::nan(""), 6, 200, 6, false, {}},
  };
  for (Case const& c : cases) {
    // A new layout for each case, so that no range kept from one case can reach the next.
    ref_ptr<ValueAxisLabelLayout> layout = new ValueAxisLabelLayout("", false, false, false);
    EXPECT_EQ(layout->layout(c.min, c.max, c.before, c.length, c.after, font, false), c.done) << c.name;
    if (c.done) {
      std::vector<double> got = values(layout);
      ASSERT_EQ(got.size(), c.labels.size()) << c.name;
      // The tolerance is relative, so a label at 0 has to be exact while one at 10 may be off by
      // 1e-11.
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.labels[i], std::fabs(c.labels[i]) * 1e-12) << c.name;
    }
  }
  // Multiples of a step near 1e300 are not exact in a double, so the count is only held to one
  // either side of the six labels that 0 to 1000 gets in the same room.
  ref_ptr<ValueAxisLabelLayout> huge = new ValueAxisLabelLayout("", false, false, false);
  ASSERT_TRUE(huge->layout(0, 1e300, 6, 200, 6, font, false));
  EXPECT_GE(huge->getCount(), 5u);
  EXPECT_LE(huge->getCount(), 7u);
  // With min equal to max there is no range to divide the length by: the scale is 0 and the step
  // falls to 0.001.
  ref_ptr<ValueAxisLabelLayout> single = new ValueAxisLabelLayout("", false, false, false);
  ASSERT_TRUE(single->layout(0, 0, 6, 100, 6, font, false));
  EXPECT_EQ(single->getStep(), 0.001);
  EXPECT_EQ(single->getScale(), 0);
}

// The three flags in constructor order, one at a time. Rounding shows in a single call, but
// growing and keeping the base act on the range left by the call before, so those layouts are laid
// out twice and must stay the same object.
TEST(ValueAxisLabelLayout, FlagsRoundGrowAndKeepTheBase) {
  ref_ptr<FixedFont> font = new FixedFont(13, 7);
  ref_ptr<ValueAxisLabelLayout> round = new ValueAxisLabelLayout(" ms", true, false, false);
  // Both ends move outward to whole steps: 3 goes down to 0 and 947 up to 1000.
  ASSERT_TRUE(round->layout(3, 947, 6, 200, 6, font, false));
  EXPECT_EQ(round->getMin(), 0);
  EXPECT_EQ(round->getMax(), 1000);
  EXPECT_EQ(round->formatValue(250), "250 ms");

  ref_ptr<ValueAxisLabelLayout> grow = new ValueAxisLabelLayout("", false, true, false);
  ASSERT_TRUE(grow->layout(10, 20, 6, 200, 6, font, false));
  // 12 to 15 lies inside the 10 to 20 already held, so neither end moves in.
  ASSERT_TRUE(grow->layout(12, 15, 6, 200, 6, font, false));
  EXPECT_EQ(grow->getMin(), 10);
  EXPECT_EQ(grow->getMax(), 20);

  ref_ptr<ValueAxisLabelLayout> base = new ValueAxisLabelLayout("", false, false, true);
  ASSERT_TRUE(base->layout(5, 20, 6, 200, 6, font, false));
  ASSERT_TRUE(base->layout(8, 30, 6, 200, 6, font, false));
  EXPECT_EQ(base->getMin(), 5);  // the lower end of positive data never rises
  EXPECT_EQ(base->getMax(), 30);
  // The mirror of the case above: the end held is the one nearer zero, here the maximum, while the
  // minimum is free to follow the data to -30.
  ref_ptr<ValueAxisLabelLayout> negative = new ValueAxisLabelLayout("", false, false, true);
  ASSERT_TRUE(negative->layout(-20, -5, 6, 200, 6, font, false));
  ASSERT_TRUE(negative->layout(-30, -8, 6, 200, 6, font, false));
  EXPECT_EQ(negative->getMax(), -5);  // the upper end of negative data never falls
}

TEST(ExplicitAxisLabelLayout, KeepsLabelsThatStayClearOfTheLastKeptOne) {
  ref_ptr<FixedFont> font = new FixedFont(10, 5);
  ref_ptr<ExplicitAxisLabelLayout> layout = new ExplicitAxisLabelLayout;
  layout->setLabel(0, "zero");
  layout->setLabel(1, "one");
  layout->setLabel(1, "uno");  // replaced
  layout->setLabel(3, "three");
  layout->setLabel(4, "four");
  layout->setLabel(9, "nine");
  // Stored like the others, but 20 is beyond the range 0 to 10 laid out below, so it is in neither
  // result.
  layout->setLabel(20, "outside");
  // 0..10 over 100 pixels; vertical extents are +-10: 0 ends at 10, 1 (x 10) is too near, 3 (x 30)
  // is clear, 4 (x 40) reaches back to 30, 9 (x 90) is clear.
  ASSERT_TRUE(layout->layout(0, 10, 0, 100, 0, font, false));
  EXPECT_EQ(values(layout), (std::vector<double>{0, 3, 9}));
  // formatValue looks among the labels that were set, not those that were kept: 1 was dropped for
  // lack of room and still reads "uno". A value with no label of its own is written as a number.
  EXPECT_EQ(layout->formatValue(1), "uno");
  EXPECT_EQ(layout->formatValue(1.5), "1.5");
  // Side by side the half-extent is (width + height) / 2: "zero" 30 / 2 = 15, "three" 35 / 2.
  ASSERT_TRUE(layout->layout(0, 10, 0, 100, 0, font, true));
  // "zero" now ends at 15. "three" at 30 reaches back to 12.5 and drops, which frees the place for
  // "four": 40 - 15 = 25 is clear. It ends at 55, well before "nine" begins at 75.
  EXPECT_EQ(values(layout), (std::vector<double>{0, 4, 9}));
  // A failed layout also clears the labels of the successful one before it.
  EXPECT_FALSE(layout->layout(2, 1, 0, 100, 0, font, true));
  EXPECT_EQ(layout->getCount(), 0u);
}

TEST(ProxyAxisLabelLayout, ForwardsAndCopiesTheRangeOrAnswersEmpty) {
  ref_ptr<FixedFont> font = new FixedFont(13, 7);
  ref_ptr<ProxyAxisLabelLayout> proxy = new ProxyAxisLabelLayout;
  // Asked before any layout is set: the proxy fails or answers empty instead of forwarding.
  EXPECT_FALSE(proxy->layout(0, 1000, 6, 200, 6, font, false));
  EXPECT_EQ(proxy->getCount(), 0u);
  EXPECT_EQ(proxy->formatValue(5), "");
  proxy->setLayout(new ValueAxisLabelLayout(" B", false, false, false));
  ASSERT_TRUE(proxy->layout(0, 1000, 6, 200, 6, font, false));
  EXPECT_EQ(proxy->getCount(), 6u);
  EXPECT_EQ(proxy->getLabel(5).text, "1 K B");
  EXPECT_DOUBLE_EQ(proxy->getScale(), 0.2);
  EXPECT_EQ(proxy->getMax(), 1000);
}

// A server clock that stands still, with local time equal to UTC. It keeps the time axis labels
// independent of the clock and time zone of the machine running the test.
class UtcClock final : public RefCountedAs<IServerSettings> {
 public:
  explicit UtcClock(uint32_t now) : now_(now) {}
  uint32_t getServerTime() const override { return now_; }
  uint32_t getServerLocalTime() const override { return now_; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc; }
  uint32_t fromServerLocalTime(uint32_t local) const override { return local; }
  bool resolveMacManufacturer() const override { return false; }

 private:
  uint32_t now_;
};

TEST(TimeAxisLabelLayout, AnHourAt600PixelsIsLabelledAtWholeMinutesOfToday) {
  // 2024-03-10 13:47:29 UTC, the server on UTC.
  uint32_t now = 1710078449;
  ref_ptr<FixedFont> font = new FixedFont(13, 7);
  ref_ptr<TimeAxisLabelLayout> layout = new TimeAxisLabelLayout(new UtcClock(now));
  ASSERT_TRUE(layout->layout(now - 3600, now, 20, 600, 20, font, true));
  // Stops the test here if there are too few labels, since the loop below would pass on none.
  ASSERT_GT(layout->getCount(), 2u);
  for (unsigned i = 0; i < layout->getCount(); ++i) {
    AxisLabel label = layout->getLabel(i);
    // Whole minutes can be checked on the raw seconds because the clock's local time is UTC.
    EXPECT_EQ(uint32_t(label.value) % 60, 0u) << label.value;
    EXPECT_GE(label.value, now - 3600);
    EXPECT_LE(label.value, now);
    // A label without room may be blank, so only the texts present have their length checked.
    if (!label.text.empty()) {
      EXPECT_EQ(label.text.size(), 5u) << label.text.c_str();  // "%H:%M"
    }
  }
  // "%H:%M" labels 35 pixels wide want 413 s between them: a 10-minute step, from the newest
  // back, 13:40 down to 12:50.
  EXPECT_EQ(layout->getCount(), 6u);
  // 13:47:29 less 7 minutes 29 seconds, 449 s, is the newest multiple of 600 s in the range. Five
  // steps further back is 12:50; a sixth would be 12:40, before the range starts at 12:47:29.
  EXPECT_EQ(layout->getLabel(0).value, 1710078000);
  EXPECT_EQ(layout->getLabel(0).text, "13:40");
  EXPECT_EQ(layout->getLabel(5).text, "12:50");
  // A formatted value carries seconds, which the axis labels leave out.
  EXPECT_EQ(layout->formatValue(now), "13:47:29");
  EXPECT_FALSE(layout->layout(now, now - 1, 0, 600, 0, font, true));
  EXPECT_FALSE(layout->layout(0, std::numeric_limits<double>::infinity(), 0, 600, 0, font, true));
}

TEST(AbsoluteTimeAxisLabelLayout, StepsBackFromTheNewestWholeStepBlankingLabelsAtTheEnds) {
  ref_ptr<FixedFont> font = new FixedFont(10, 6);
  // The argument is the origin that texts count from: 880 is 120 s before 1000 and reads
  // "-00:02:00".
  ref_ptr<AbsoluteTimeAxisLabelLayout> layout = new AbsoluteTimeAxisLabelLayout(1000);
  // Ten minutes before the origin up to it, 300 pixels, vertical labels 10 high:
  // wanted = 300 / (2 + sqrt(28)) / 0.5 = 82.4 s, so the step is 120 s.
  ASSERT_TRUE(layout->layout(400, 1000, 0, 300, 0, font, false));
  // Newest first, at 0.5 pixels a second, so 120 s are 60 pixels. Blanked labels keep their
  // entries, so both ends are still in the list.
  EXPECT_EQ(values(layout), (std::vector<double>{1000, 880, 760, 640, 520, 400}));
  std::vector<std::string> t = texts(layout);
  EXPECT_EQ(t.front(), "");  // at the right end, no room after it
  EXPECT_EQ(t[1], "-00:02:00");
  EXPECT_EQ(t.back(), "");  // at the left end
  EXPECT_EQ(layout->formatValue(940), "-00:01:00");
  // A single value has no scale: no labels, and no endless walk.
  ASSERT_TRUE(layout->layout(1000, 1000, 0, 300, 0, font, false));
  // Unlike the value axis, which labels a single value once, this one succeeds with nothing to
  // show.
  EXPECT_EQ(layout->getCount(), 0u);
}

}  // namespace
