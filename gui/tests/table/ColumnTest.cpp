// Column values and the column list: what each kind draws, tells, compares and shows as tooltip,
// bar widths at their edges, the header's hit tests and widths, and the cells as printed, read back
// from a PDF by poppler.
#include <cairo-pdf.h>

#include <cstdio>
#include <sstream>

#include "TableTesting.h"
#include "common/convert/CombinedConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/tests/ScratchDir.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"

namespace tabletest {
namespace {

// A DC over a memory context that records the texts drawn through it.
class RecordingDC final : public DC {
 public:
  // The font is selected up front so that the widths the tests measure through this DC and the
  // texts drawn through it use the same font.
  RecordingDC() : DC(nullptr, CreateCompatibleDC(nullptr)) { selectFont(getDefaultFont()); }
  bool textOut(int x, int y, string const& text) override {
    drawn.push_back({x, std::string(text.c_str())});
    return DC::textOut(x, y, text);
  }
  // The base class draws and returns the width used, but not the shortened text, so ellipsize is
  // run again with the same text and width to record what was shown.
  int textOutEllipsized(int x, int y, string const& text, int width) override {
    int used = DC::textOutEllipsized(x, y, text, width);
    ellipsized.push_back({x, std::string(ellipsize(text, width, nullptr).c_str())});
    return used;
  }
  std::vector<std::pair<int, std::string>> drawn;
  std::vector<std::pair<int, std::string>> ellipsized;

 protected:
  // The objects selected into the DC are put back before it is deleted, as GDI expects: a font
  // still selected into a DC cannot be deleted properly.
  ~RecordingDC() override {
    restoreObjects();
    DeleteDC(dc_);
  }
};

class ColumnTest : public guitest::GuiTest {
 protected:
  // The display has to be installed before the context and the DC are made on it.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    dc_ = new RecordingDC;
  }
  // The DC is released first, while the display still stands. The context goes last because the
  // base TearDown still destroys windows and pumps the loop.
  void TearDown() override {
    dc_ = nullptr;
    guitest::GuiTest::TearDown();
    context_.reset();
  }
  // Whether the value offers a tooltip for the row in a cell of the width; the window goes at once.
  bool offersTooltip(IColumnValue* value, BaseObject* row, int width) {
    // The point (1, 1) lies inside the cell, so the row's text and the width decide the result.
    ref_ptr<IWindow> tip = value->tooltip(nullptr, dc_, row, Point{1, 1}, Rect(0, 0, width, 15));
    if (!tip)
      return false;
    tip->destroy();
    return true;
  }
  std::optional<BaseContext> context_;
  ref_ptr<RecordingDC> dc_;
};

// The expected width is area * (value + addend) / maximum in whole pixels, held between 0 and the
// area, and a value above 0 gets at least 2 pixels. For the large case, 1000 * 4000000000 /
// 4294967295 is 931.3, so 931; the product alone is far beyond 32 bits. With the addend -30 the
// sum is 20 - 30 = -10, which gives 0.
TEST_F(ColumnTest, BarWidths) {
  struct Case {
    int area;
    uint32_t value;
    int addend;
    uint32_t maximum;
    int expected;
  };
  for (Case c : {
           Case{100, 0, 0, 100, 0},                       // no value, no bar
           Case{100, 1, 0, 1000, 2},                      // rounds to 0: still 2 pixels
           Case{100, 15, 0, 1000, 2},                     // rounds to 1: 2 pixels
           Case{100, 50, 0, 100, 50},                     //
           Case{100, 500, 0, 100, 100},                   // above the maximum: a full bar
           Case{100, 5, 0, 0, 0},                         // maximum 0: no bar, no division
           Case{1000, 4000000000u, 0, 4294967295u, 931},  // needs 64 bits
           Case{100, 0, 10, 100, 10},                     // the addend counts
           Case{100, 20, -30, 100, 0},                    // and may take it below 0
       })
    EXPECT_EQ(BarColumnValue::barWidth(c.area, c.value, c.addend, c.maximum), c.expected)
        << c.area << " " << c.value << " " << c.addend << " " << c.maximum;
}

TEST_F(ColumnTest, ABarDrawsItsNumberAndCompareRawValues) {
  ref_ptr<ColumnValue> bar = createBarColumn(countField(), 1, 5, 100);
  ref_ptr<Row> a = new Row(1, "a", 7);
  ref_ptr<Row> b = new Row(2, "b", 300);
  // The text is the field's own number, untouched by the other arguments of the column.
  EXPECT_EQ(std::string(bar->text(a).c_str()), "7");
  EXPECT_EQ(bar->paint(dc_, a, 0, Rect(0, 0, 120, 15)), 120);
  ASSERT_EQ(dc_->drawn.size(), 1u);
  EXPECT_EQ(dc_->drawn[0].second, "7");
  // A cell 5 pixels wide has no room for the bar column and reports 0 used, where the 120 wide one
  // reports its whole width.
  EXPECT_EQ(bar->paint(dc_, a, 0, Rect(0, 0, 5, 15)), 0);
  EXPECT_TRUE(bar->less(a, b));
  EXPECT_FALSE(bar->less(b, a));
  // The single digit easily fits into 500 pixels, so a bar offers its tooltip even when nothing is
  // cut.
  EXPECT_TRUE(offersTooltip(bar, a, 500));
}

TEST_F(ColumnTest, TextCellsAlignAndCut) {
  ref_ptr<ColumnValue> right = createIntegerColumn(countField(), 10);
  ref_ptr<ColumnValue> left = createTextColumn(nameField());
  ref_ptr<Row> row = new Row(1, "a rather long name for a narrow cell", 123456789);
  // The width is measured rather than written down, so the positions expected below follow
  // whichever font is pinned.
  int digits = dc_->getTextExtent("123456789").x;
  // A right-aligned text that fits ends at the cell's right edge and uses the whole cell.
  EXPECT_EQ(right->paint(dc_, row, 0, Rect(10, 0, 200, 15)), 190);
  ASSERT_EQ(dc_->drawn.size(), 1u);
  EXPECT_EQ(dc_->drawn[0].first, 200 - digits);
  // One that does not fit starts at the left edge, cut with "...".
  int used = right->paint(dc_, row, 0, Rect(10, 0, 10 + digits / 2, 15));
  // The bound is not an equality: the text is cut at whole characters, so the shortened form may
  // leave a few pixels free.
  EXPECT_LE(used, digits / 2);
  ASSERT_EQ(dc_->ellipsized.size(), 1u);
  EXPECT_EQ(dc_->ellipsized[0].first, 10);
  EXPECT_NE(dc_->ellipsized[0].second.find("..."), std::string::npos);
  left->paint(dc_, row, 0, Rect(0, 0, 40, 15));
  // The recording is never cleared between paints, so the left-aligned cell's entry is the second
  // one, at index 1.
  ASSERT_EQ(dc_->ellipsized.size(), 2u);
  EXPECT_EQ(dc_->ellipsized[1].first, 0);
}

TEST_F(ColumnTest, TooltipsShowWhatTheCellDoesNotShow) {
  ref_ptr<ColumnValue> plain = createTextColumn(nameField());
  // The first convertor makes the cell's text and the second the full text; they differ here by
  // the suffix, which makes the tooltip worthwhile at any width.
  ref_ptr<ColumnValue> fuller =
      createFieldColumn(nameField(), newTextConvertor(0, 0xFFFFFFFF),
                        newSuffixConvertor(newTextConvertor(0, 0xFFFFFFFF), " (full)"), true);
  ref_ptr<Row> row = new Row(1, "name");
  // Ten pixels more than the text leave it whole and three fewer force a cut, which puts the two
  // checks on either side of the fitting width.
  int width = dc_->getTextExtent("name").x;
  EXPECT_FALSE(offersTooltip(plain, row, width + 10));
  EXPECT_TRUE(offersTooltip(plain, row, width - 3));
  // The full convertor's text differs: a tooltip although the text fits.
  EXPECT_TRUE(offersTooltip(fuller, row, width + 10));
  EXPECT_EQ(std::string(fuller->fullText(row).c_str()), "name (full)");
}

TEST_F(ColumnTest, OptionalCellsStayEmptyButStillOrder) {
  ref_ptr<ColumnValue> optional = createOptionalTextColumn(nameField());
  ref_ptr<Row> empty = new Row(1, "");
  ref_ptr<Row> named = new Row(2, "b");
  EXPECT_TRUE(optional->text(empty).empty());
  // An unset value uses no width and draws nothing, not even an empty string, so both recordings
  // stay empty.
  EXPECT_EQ(optional->paint(dc_, empty, 0, Rect(0, 0, 100, 15)), 0);
  EXPECT_TRUE(dc_->drawn.empty() && dc_->ellipsized.empty());
  EXPECT_TRUE(optional->less(empty, named));
  EXPECT_FALSE(optional->less(named, empty));
  EXPECT_EQ(std::string(optional->text(named).c_str()), "b");
}

TEST_F(ColumnTest, GatedJoinedAndSortModeValues) {
  ref_ptr<ColumnValue> name = createTextColumn(nameField());
  ref_ptr<ColumnValue> count = createIntegerColumn(countField(), 10);
  ref_ptr<ColumnValue> gated = createGatedColumn(memberAccess<&Row::shown>(), count);
  ref_ptr<ColumnValue> joined = createJoinedColumn(name, count, " / ");
  ref_ptr<Row> a = new Row(1, "a", 2);
  ref_ptr<Row> b = new Row(2, "", 1);
  ref_ptr<Row> c = new Row(3, "a", 1);
  EXPECT_EQ(std::string(gated->text(a).c_str()), "2");
  // The gate is read from the row at each call: the same column that gave "2" a moment ago now
  // gives an empty text.
  a->shown = false;
  EXPECT_TRUE(gated->text(a).empty());
  EXPECT_EQ(gated->paint(dc_, a, 0, Rect(0, 0, 100, 15)), 0);
  // With the gate of one row closed, the order falls back to the rows' addresses. By count b (1)
  // would come before a (2), but here the expectation is computed from the pointers because
  // addresses differ from run to run.
  EXPECT_EQ(gated->less(a, b), a.get() < b.get());
  EXPECT_EQ(std::string(joined->text(a).c_str()), "a / 2");
  // An empty first part takes the separator with it: "1", not " / 1".
  EXPECT_EQ(std::string(joined->text(b).c_str()), "1");
  // The first value decides; ties go to the second.
  EXPECT_TRUE(joined->less(b, a));
  // Both names are "a", so the counts decide: 1 comes before 2.
  EXPECT_TRUE(joined->less(c, a));
  EXPECT_FALSE(joined->less(a, c));

  bool strict = false;
  // The button keeps the pointer, not the value, so changing strict between the two paints changes
  // what is drawn. The flag must outlive the column.
  ref_ptr<ColumnValue> button = createSortModeButton(&strict);
  button->paint(dc_, a, 4, Rect(0, 0, 40, 15));
  strict = true;
  button->paint(dc_, a, 4, Rect(0, 0, 40, 15));
  ASSERT_EQ(dc_->drawn.size(), 2u);
  EXPECT_EQ(dc_->drawn[0].second, "...");
  // The row index handed to paint counts from 0 and the number shown from 1, so index 4 reads "5".
  EXPECT_EQ(dc_->drawn[1].second, "5");
}

// Each kind prints its cell through cairo into a PDF, which poppler's pdftotext reads back with
// word boxes: left-aligned texts start at the cell's left, right-aligned ones end at its right,
// and the kinds that print nothing (or a closed gate, an unset optional field) leave their line
// empty.
TEST_F(ColumnTest, PrintedCellsReadBackFromAPdf) {
  ref_ptr<Row> named = new Row(7, "alpha", 12345);
  ref_ptr<Row> unnamed = new Row(8, "", 3);
  ref_ptr<Row> closed = new Row(9, "beta", 42);
  closed->shown = false;
  bool strict = true;
  // Makes a new column at each call, so no two cases share one.
  auto count = [] { return createIntegerColumn(countField(), 10); };
  struct Case {
    char const* what;
    ref_ptr<ColumnValue> value;
    // A plain pointer is enough, as the references above keep the rows alive through the whole
    // test.
    Row* row;
    char const* word;  // null: nothing printed
    bool left;
  };
  // The joined case uses "/" without blanks so that pdftotext reports the cell as one word; " / "
  // would split it into several and break the check for a single word per line.
  Case cases[] = {
      {"text", createTextColumn(nameField()), named, "alpha", true},
      {"integer", count(), named, "12345", false},
      {"optional, set", createOptionalTextColumn(nameField()), named, "alpha", true},
      {"optional, unset", createOptionalTextColumn(nameField()), unnamed, nullptr, true},
      {"gated, open", createGatedColumn(memberAccess<&Row::shown>(), count()), named, "12345", false},
      {"gated, closed", createGatedColumn(memberAccess<&Row::shown>(), count()), closed, nullptr, false},
      {"joined", createJoinedColumn(createTextColumn(nameField()), count(), "/"), named, "alpha/12345", true},
      {"bar", createBarColumn(countField(), 1, 0, 100000), named, nullptr, false},
      {"flags", createFlagsColumn(emptyEnum()), named, nullptr, false},
      {"sort button", createSortModeButton(&strict), named, nullptr, false},
  };
  constexpr int lineHeight = 20;
  testing_files::ScratchDir dir;
  std::string pdf = dir / "cells.pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 300, lineHeight * (std::size(cases) + 1));
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  for (size_t i = 0; i < std::size(cases); ++i) {
    int top = lineHeight * int(i + 1);
    cases[i].value->printPaint(cr, cases[i].row, int(i), Rect(40, top, 240, top + 15));
  }
  cairo_destroy(cr);
  // Finishing the surface writes out the rest of the file, so it has to come before both the
  // status check, which would otherwise miss a late write error, and the run of pdftotext.
  cairo_surface_finish(surface);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);

  auto read = testing_files::runCommand("pdftotext -bbox " + pdf + " -");
  ASSERT_EQ(read.status, 0) << read.output;
  struct Word {
    std::string text;
    double left, top, right;
  };
  std::vector<Word> words;
  // Lines of the form <word xMin="x" yMin="y" xMax="x" yMax="y">text</word>.
  std::istringstream lines(read.output);
  for (std::string line; std::getline(lines, line);) {
    double left = 0, top = 0, right = 0, bottom = 0;
    // One byte longer than the 63 characters sscanf may store, for the terminating zero.
    char text[64] = {};
    // Five conversions mean a word line; the other lines of the output match fewer and are
    // skipped.
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &left,
                    &top, &right, &bottom, text) == 5)
      words.push_back(Word{text, left, top, right});
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    Case const& c = cases[i];
    int top = lineHeight * int(i + 1);
    std::vector<Word> line;
    // Each case owns the band from top - 2 up to, but not including, top + 18. For the first case
    // that is 18 to 38, and the next band starts at 38, so a word counts for one case at most.
    for (Word const& w : words)
      if (w.top >= top - 2 && w.top < top + lineHeight - 2)
        line.push_back(w);
    if (!c.word) {
      // The message is evaluated only when the check fails, and then the line has a first word to
      // show.
      EXPECT_TRUE(line.empty()) << c.what << ": printed " << line.front().text;
      continue;
    }
    // This has to be fatal, since the checks below index the line's first word.
    ASSERT_EQ(line.size(), 1u) << c.what << "\n" << read.output;
    EXPECT_EQ(line[0].text, c.word) << c.what;
    // 40 and 240 are the left and right edges of the cell passed to printPaint; one point of slack
    // covers the space around the glyphs.
    if (c.left)
      EXPECT_NEAR(line[0].left, 40, 1) << c.what;
    else
      EXPECT_NEAR(line[0].right, 240, 1) << c.what;
  }
}

TEST_F(ColumnTest, HeaderHitTestsAndWidths) {
  ref_ptr<ColumnList> list = new ColumnList;
  bool strict = false;
  list->add(new TableColumn(createSortModeButton(&strict), "#", 30));
  // Hidden, the button column takes no room, so "A" starts at x = 0, yet it still counts in the
  // list's indices: "A" is column 1.
  list->at(0)->setVisible(false);
  for (auto [title, width, visible] : {std::tuple{"A", 50, true}, std::tuple{"B", 60, true},
                                       std::tuple{"C", 40, false}, std::tuple{"D", 30, true}}) {
    list->add(new TableColumn(createTextColumn(nameField()), title, width));
    list->at(list->size() - 1)->setVisible(visible);
  }
  struct Case {
    int x;
    int y;
    int border;
    int column;
    int user;
  };
  // The visible columns cover 0 to 50 (1), 50 to 110 (2) and 110 to 140 (4). A border is hit from
  // 3 pixels before its edge to 2 after it, so 47 to 52 hit border 1 while the column under the
  // pointer changes at 50. User columns leave out the button, so column 4 is user column 3, and
  // the hidden column 3 keeps its number.
  for (Case c : {
           Case{0, 5, -1, 1, 0},
           Case{46, 5, -1, 1, 0},
           Case{47, 5, 1, 1, 0},
           Case{52, 5, 1, 2, 1},
           Case{53, 5, -1, 2, 1},
           Case{107, 5, 2, 2, 1},
           Case{112, 5, 2, 4, 3},
           Case{113, 5, -1, 4, 3},
           Case{137, 5, 4, 4, 3},
           Case{142, 5, 4, -1, -1},
           Case{143, 5, -1, -1, -1},
           Case{50, 17, -1, 2, 1},
           Case{50, -1, -1, 2, 1},
       }) {
    Point p{c.x, c.y};
    EXPECT_EQ(list->headerBorderAt(p), c.border) << c.x << "," << c.y;
    EXPECT_EQ(list->columnAtX(p), c.column) << c.x;
    EXPECT_EQ(list->userColumnAt(p), c.user) << c.x;
    // The header is 17 pixels high, from 0 to 16. This test respects that, while columnAtX and
    // userColumnAt look at x alone.
    EXPECT_EQ(list->headerColumnAt(p), c.y >= 0 && c.y < 17 ? c.column : -1) << c.x << "," << c.y;
  }
  // Hidden columns add nothing: 50 + 60 = 110 before column 3, and 110 + 30 = 140 at index 5, one
  // past the last column.
  EXPECT_EQ(list->widthBefore(3), 110);
  EXPECT_EQ(list->widthBefore(5), 140);
  // The result is the number of widths taken: four user columns exist, so 55 and 66 are dropped.
  // The hidden column takes its 33 like the others, and the button column is passed over.
  EXPECT_EQ(list->setWidths(vector<uint32_t>{11, 22, 33, 44, 55, 66}), 4);
  vector<uint32_t> widths;
  list->getWidths(widths);
  EXPECT_EQ(widths, (vector<uint32_t>{11, 22, 33, 44}));
  // A shorter list changes just the columns it reaches; the rest keep their widths.
  EXPECT_EQ(list->setWidths(vector<uint32_t>{7}), 1);
  // The vector still holds the four earlier widths, so this also shows that getWidths replaces the
  // contents instead of appending.
  list->getWidths(widths);
  EXPECT_EQ(widths, (vector<uint32_t>{7, 22, 33, 44}));
}

}  // namespace
}  // namespace tabletest
