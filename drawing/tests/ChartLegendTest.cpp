// Legend layouts: every position with one to seven entries in areas of several sizes, and the
// cases that leave no room (the drawing then shows only its background).
#include <gtest/gtest.h>

#include "DrawingTesting.h"
#include "drawing/chart/ChartLegend.h"

using drawing_testing::FixedFont;

namespace {

struct LegendCase {
  char const* what;
  // 0 hides the legend; 1 is top, 2 bottom, 3 left and 4 right.
  int position;
  std::vector<char const*> titles;
  Rect area;
  Rect plot;  // empty: no room
  Rect box;
  int columns, rows;
};

TEST(ChartLegend, LayoutsByPositionEntriesAndSize) {
  // Font height 10 (h2 5, swatch 25), 6 pixels a character: "bbbb" makes cells of 25 + 24 + 10.
  ref_ptr<FixedFont> font = new FixedFont(10, 6);
  // Height is rows of 10, gaps of 5 between them and a margin of 5 at each end. Three rows make 30
  // + 10 + 10 = 50, centred in 300 from 125 to 175. Seven entries in a width of 130 fit two
  // 59-pixel columns, so four rows: 40 + 15 + 10 = 65, leaving the plot 235. A title that wraps
  // onto two lines makes its row 20 high.
  LegendCase const cases[] = {
      {"hidden", 0, {"aa"}, {0, 0, 400, 300}, {0, 0, 400, 300}, {}, 0, 0},
      {"bottom, two", 2, {"aa", "bbbb"}, {0, 0, 400, 300}, {0, 0, 400, 280}, {0, 280, 400, 300}, 2, 1},
      {"top, two", 1, {"aa", "bbbb"}, {0, 0, 400, 300}, {0, 20, 400, 300}, {0, 0, 400, 20}, 2, 1},
      {"top, offset area", 1, {"aa"}, {10, 20, 410, 320}, {10, 40, 410, 320}, {10, 20, 410, 40}, 1, 1},
      {"left, three", 3, {"aa", "bbbb", "c"}, {0, 0, 400, 300}, {59, 0, 400, 300}, {0, 125, 59, 175}, 1, 3},
      {"right, three",
       4,
       {"aa", "bbbb", "c"},
       {0, 0, 400, 300},
       {0, 0, 341, 300},
       {341, 125, 400, 175},
       1,
       3},
      {"bottom, seven in two columns",
       2,
       {"a", "bbbb", "c", "d", "e", "f", "g"},
       {0, 0, 130, 300},
       {0, 0, 130, 235},
       {0, 235, 130, 300},
       2,
       4},
      {"bottom, one column wraps",
       2,
       {"aaaa bbbb"},
       {0, 0, 60, 300},
       {0, 0, 60, 270},
       {0, 270, 60, 300},
       1,
       1},
      {"narrower than a swatch and its margins", 2, {"a"}, {0, 0, 34, 300}, {}, {}, 1, 1},
      {"lower than the margins", 2, {"a"}, {0, 0, 400, 9}, {}, {}, 1, 1},
      {"left, a title too tall for the height", 3, {"aaaa bbbb"}, {0, 0, 60, 20}, {}, {}, 1, 1},
      {"rows and their gaps too tall", 3, {"a", "b", "c", "d", "e"}, {0, 0, 400, 30}, {}, {}, 1, 5},
  };
  for (LegendCase const& c : cases) {
    // A new legend each time, since entries add up.
    ChartLegend legend(font, 0);
    for (char const* t : c.titles)
      legend.add(t, 0xFF);
    // The box, columns and rows are results of this call, so it has to come before they are read.
    Rect plot = legend.layout(c.area, c.position);
    EXPECT_EQ(plot, c.plot) << c.what;
    // Without a placed legend only the plot rectangle is compared: empty when there is no room,
    // the whole area when hidden.
    if (plot.isEmpty() || c.position == 0)
      continue;
    EXPECT_EQ(legend.box(), c.box) << c.what;
    EXPECT_EQ(legend.columns(), c.columns) << c.what;
    EXPECT_EQ(legend.rows(), c.rows) << c.what;
  }
}

}  // namespace
