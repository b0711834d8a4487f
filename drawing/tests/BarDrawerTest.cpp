// The bar drawer: the largest groups kept with the rest (and a trailing "other" group) folded
// into "other", the value axis steps, groups that stagger and widen before they fold, no bars
// without room for a group, and bars read back from the pixels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PieTesting.h"

namespace bar_drawer_test {

using namespace pie_testing;

// Takes the length from size() and not from a terminator, so a zero byte inside the text would be
// kept and compared.
std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

// The position in sums is the series: every group of a case lists its series in the same order.
BarDrawer::Group group(char const* text, std::vector<uint64_t> sums) {
  BarDrawer::Group g;
  g.text = text;
  for (uint64_t s : sums)
    g.sums.push_back(s);
  return g;
}

// Turns the groups into standard pairs, which compare with == and which gtest can print on a
// failure.
std::vector<std::pair<std::string, std::vector<uint64_t>>> flat(vector<BarDrawer::Group> const& groups) {
  std::vector<std::pair<std::string, std::vector<uint64_t>>> out;
  for (auto const& g : groups)
    out.push_back({str(g.text), std::vector<uint64_t>(g.sums.begin(), g.sums.end())});
  return out;
}

// Groups rank by their largest single sum, not by their total: with a limit of 3, c {0, 3} is kept
// before d {2, 2}, although d adds up to more. The sums of folded groups are added series by
// series, so a {1, 1} and d {2, 2} make other {3, 3}. Groups whose sums are all zero disappear.
TEST(BarDrawerTest, KeepingTheLargestGroups) {
  struct Case {
    char const* name;
    std::vector<std::pair<char const*, std::vector<uint64_t>>> groups;
    // The most groups returned, "other" included: with 1 and three groups to show, everything
    // lands in "other".
    int limit;
    std::vector<std::pair<std::string, std::vector<uint64_t>>> expected;
  };
  std::vector<Case> const cases = {
      {"all fit, largest first",
       {{"a", {1, 5}}, {"b", {7, 0}}, {"c", {0, 0}}},
       3,
       {{"b", {7, 0}}, {"a", {1, 5}}}},
      {"the rest into other",
       {{"a", {1, 1}}, {"b", {4, 0}}, {"c", {0, 3}}, {"d", {2, 2}}},
       3,
       {{"b", {4, 0}}, {"c", {0, 3}}, {"other", {3, 3}}}},
      {"fewer kept than the limit: other appended",
       {{"a", {2, 0}}, {"b", {0, 0}}, {"other", {1, 1}}},
       3,
       {{"a", {2, 0}}, {"other", {1, 1}}}},
      {"a trailing other group joins other",
       {{"a", {5, 0}}, {"b", {4, 0}}, {"c", {3, 0}}, {"other", {9, 9}}},
       2,
       {{"a", {5, 0}}, {"other", {16, 9}}}},
      {"limit 0 keeps nothing", {{"a", {5, 0}}}, 0, {}},
      {"sums past 32 bits",
       {{"a", {4000000000u, 0}}, {"b", {4000000000u, 0}}, {"c", {1, 0}}},
       1,
       {{"other", {8000000001ull, 0}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    vector<BarDrawer::Group> groups;
    for (auto const& [t, s] : c.groups)
      groups.push_back(group(t, s));
    // The last argument matches the two sums that each group here has.
    EXPECT_EQ(flat(BarDrawer::keepLargestGroups(groups, c.limit, 2)), c.expected);
  }
}

// A bar drawer with one series over a list that tests fill later. The list is declared first, so
// it is destroyed after the reference to the drawer that reads it.
struct Bars {
  Objects objects;
  ref_ptr<TestBars> bars = new TestBars;
  Bars() {
    bars->setSource(objects.list());
    bars->setKey(Objects::key(), Objects::keyText());
    bars->addItem(Objects::value(), "bytes", 0x0000FF);
  }
};

TEST(BarDrawerTest, ValueAxisSteps) {
  struct Case {
    uint32_t largest;
    double step;
    // The first multiple of the step at or above the largest value. For 101 a step of 10 would
    // need 11 steps, one too many, so 15 is taken and seven steps reach 105.
    double top;
  };
  // A plot tall enough for 11 steps: the first of 1, 1.5, 2, 2.5, 4, 5, 7.5 times a power of ten
  // with fewer than 11 steps up to the largest value.
  std::vector<Case> const cases = {{1, 1, 1},
                                   {7, 1, 7},
                                   {14, 1.5, 15},
                                   {95, 10, 100},
                                   {1000, 100, 1000},
                                   {101, 15, 105},
                                   {3000000000u, 4e8, 3.2e9}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.largest);
    Bars b;
    b.objects.set({{"a", c.largest}});
    // The plot height decides how many steps fit, so the axis is read only after the drawing is
    // made at this size.
    Shot p(b.bars.get(), 600, 1400);
    EXPECT_EQ(b.bars->axisStep(), c.step);
    EXPECT_EQ(b.bars->axisTop(), c.top);
  }
}

TEST(BarDrawerTest, BarsInPixels) {
  Bars b;
  // Both series read the same value, so the two bars of a group are equally high and only the
  // colour tells them apart.
  b.bars->addItem(Objects::value(), "again", 0x00FF00);
  b.objects.set({{"small", 100}, {"large", 400}});
  Shot p(b.bars.get(), 500, 300);
  ASSERT_EQ(b.bars->drawnGroups().size(), 2u);
  EXPECT_EQ(b.bars->drawnGroups()[0].text, "large");
  ASSERT_EQ(b.bars->drawnBars().size(), 4u);
  // Item colours have red in the low byte and pixels have it in the high one: 0x0000FF given to
  // the drawer is read back as 0xFF0000.
  uint32_t const colors[] = {0xFF0000, 0x00FF00};
  for (auto const& bar : b.bars->drawnBars()) {
    Rect const& r = bar.box;
    EXPECT_EQ(p.at((r.left + r.right) / 2, (r.top + r.bottom) / 2), colors[bar.series]);
  }
  // Bars are listed group by group with two series each, so 0 and 2 are the first series of
  // "large" and of "small".
  Rect const large = b.bars->drawnBars()[0].box, small = b.bars->drawnBars()[2].box;
  EXPECT_EQ(large.bottom, small.bottom);
  // 400 against 100 is a ratio of 4; the tolerance absorbs heights rounded to whole pixels.
  EXPECT_NEAR(double(large.bottom - large.top) / (small.bottom - small.top), 4, 0.1);
}

TEST(BarDrawerTest, GroupsStaggerAndWidenBeforeFolding) {
  std::vector<std::pair<char const*, uint32_t>> const items = {{"alpha", 60}, {"beta", 50},    {"gamma", 40},
                                                               {"delta", 30}, {"epsilon", 20}, {"zeta", 10}};
  bool sawStaggeredWhole = false, sawFolded = false;
  // The width has to shrink from wide to narrow: the flags record what wider drawings showed, and
  // the check that staggering came before folding depends on that order.
  for (int width = 1200; width >= 120; width -= 10) {
    SCOPED_TRACE(width);
    Bars b;
    b.objects.set(items);
    Shot p(b.bars.get(), width, 300);
    auto const& groups = b.bars->drawnGroups();
    if (groups.empty())
      continue;
    // As long as the groups stand in one row, none may be folded.
    if (!b.bars->staggered()) {
      EXPECT_EQ(groups.size(), 6u);
      continue;
    }
    EXPECT_GE(b.bars->groupWidth(), 100);
    if (groups.size() == 6) {
      sawStaggeredWhole = true;
      continue;
    }
    // Folded only once staggered; "other" holds what was folded.
    sawFolded = true;
    EXPECT_TRUE(sawStaggeredWhole);
    EXPECT_EQ(groups.back().text, "other");
    uint64_t total = 0;
    for (auto const& g : groups)
      total += g.sums[0];
    // 60 + 50 + 40 + 30 + 20 + 10 = 210: folding moves sums into "other" and loses none.
    EXPECT_EQ(total, 210u);
  }
  EXPECT_TRUE(sawStaggeredWhole);
  EXPECT_TRUE(sawFolded);
}

TEST(BarDrawerTest, NoRoomDrawsNoBars) {
  for (int width : {0, 20, 60}) {
    Bars b;
    b.objects.set({{"a", 5}, {"b", 3}});
    Shot p(b.bars.get(), width == 0 ? 1 : width, 200);
    EXPECT_TRUE(b.bars->drawnBars().empty()) << width;
  }
  Bars b;
  b.objects.set({{"a", 5}});
  // Wide enough for the group but only 20 pixels high: lack of height also leaves the bars out.
  Shot p(b.bars.get(), 400, 20);
  EXPECT_TRUE(b.bars->drawnBars().empty());
}

// Two additions and a removal count one change each. Nothing is drawn, and setting up the source,
// key and item adds nothing to the count.
TEST(BarDrawerTest, ChangeHookFollowsTheList) {
  Bars b;
  b.objects.add("a", 1);
  uint32_t id = b.objects.add("b", 2);
  b.objects.remove(id);
  EXPECT_EQ(b.bars->changes, 3);
}

}  // namespace bar_drawer_test
