// The table's pixels on the headless display: the one-pixel frame its non-client painting adds,
// the sort arrow pointing up for an ascending key, a column as wide as its title and first values need,
// row backgrounds (plain, selected, drop target, selection hidden), grid lines, the blank below
// the last row, the focus frame only while focused, a repaint of one row drawing only the cells
// in the clip, a window that always shows what a whole repaint shows, and a changed row
// repainting only the cells that look different.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "TableTesting.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/transfer/DataObject.h"
#include "platform/headless/Headless.h"

namespace tabletest {
namespace {

namespace hl = platform::headless;

// A text value that counts the cells it paints, by row index.
class CountingValue final : public ColumnValue {
 public:
  CountingValue() : ColumnValue(true) {}
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override {
    ++painted[rowIndex];
    return ColumnValue::paint(dc, row, rowIndex, cell);
  }
  string text(BaseObject* row) override { return row->name(); }
  bool less(BaseObject* a, BaseObject* b) override { return a->name() < b->name(); }
  IDependee* changeEvent() override { return nullDependee(); }
  std::map<int, int> painted;
};

// A text value over a field that gives its text as its look key, and counts the cells it paints
// by row index.
class KeyedValue final : public ColumnValue {
 public:
  explicit KeyedValue(std::function<std::string(Row*)> text) : ColumnValue(true), text_(std::move(text)) {}
  string text(BaseObject* row) override { return string(text_(static_cast<Row*>(row)).c_str()); }
  bool less(BaseObject* a, BaseObject* b) override { return text(a) < text(b); }
  IDependee* changeEvent() override { return nullDependee(); }
  bool lookKey(BaseObject* row, int, string& key) override {
    key = text(row);
    return true;
  }
  int paintLook(DC* dc, string const& key, BaseObject*, int rowIndex, Rect const& cell) override {
    ++painted[rowIndex];
    return paintText(dc, key, cell);
  }
  std::map<int, int> painted;

 private:
  std::function<std::string(Row*)> text_;
};

class Handler final : public RefCountedAs<IDropHandler> {
 public:
  DWORD query(IBase*, IDataObject*, Point*) override { return DROPEFFECT_COPY | Table::dropHighlightRow; }
  bool drop(IBase*, IDataObject*, Point*) override { return true; }
  void leave(IBase*, IDataObject*) override {}
};

class TablePaintTest : public TableFixture {
 protected:
  // Six rows "r100" to "r105" in a "Name" column (counting) of 120 and "Count" of 60.
  void fill() {
    counting_ = new CountingValue;
    table_->addColumn(counting_, "Name", 120, true);
    table_->addColumn(createIntegerColumn(countField(), 10), "Count", 60, true);
    for (uint32_t i = 0; i < 6; ++i)
      objects_->add(i + 1, "r" + std::to_string(100 + i), i);
    show();
  }
  HWND hwnd() const { return table_->getWindow()->getHandle(); }
  // A pixel of the client area (the frame is one pixel wide).
  COLORREF at(int x, int y) const { return hl::pixel(hwnd(), x + 1, y + 1); }
  // A blank spot of the display row: past the name's text, before the grid line.
  COLORREF rowGround(int index) const {
    return at(100, table_->headerHeight() + Table::rowHeight * index + 5);
  }

  ref_ptr<CountingValue> counting_;
};

TEST_F(TablePaintTest, TheFrameIsOnePixelOfButtonShadow) {
  fill();
  Rect r = table_->getWindow()->getRect();
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  ASSERT_NE(shadow, GetSysColor(COLOR_WINDOW));
  struct Case {
    int x, y;
    bool frame;
  };
  for (Case c : {Case{0, 0, true}, Case{r.width() - 1, 0, true}, Case{0, r.height() - 1, true},
                 Case{r.width() / 2, r.height() - 1, true}, Case{r.width() - 1, r.height() / 2, true},
                 Case{0, r.height() / 2, true}, Case{1, r.height() - 2, false}}) {
    COLORREF seen = hl::pixel(hwnd(), c.x, c.y);
    EXPECT_EQ(seen == shadow, c.frame) << c.x << "," << c.y << " " << std::hex << seen;
  }
  // Painted again whenever the frame is: after a resize, too.
  table_->getWindow()->setRect(nullptr, Rect(0, 0, 300, 150), 0);
  platform::pumpUntilIdle();
  EXPECT_EQ(hl::pixel(hwnd(), 299, 149), shadow);
  EXPECT_EQ(hl::pixel(hwnd(), 299, 0), shadow);
}

TEST_F(TablePaintTest, TheSortArrowPointsUpForAscending) {
  fill();
  vector<uint32_t> order;
  table_->getSortOrder(order);
  ASSERT_EQ(order.size(), 2u) << "the \"Name\" column is the key";
  // The key's arrow stands at its column's right end (16 by 14); a triangle pointing up is
  // narrower in its upper rows than in its lower ones.
  auto dark = [this](int row) {
    int n = 0;
    for (int x = 0; x < 16; ++x)
      n += at(120 - 15 + x, 2 + row) == RGB(0, 0, 0) ? 1 : 0;
    return n;
  };
  for (uint32_t ascending : {1u, 0u}) {
    table_->setSortOrder(vector<uint32_t>{order[0], ascending});
    paint();
    int upper = dark(5), lower = dark(8);
    ASSERT_GT(upper + lower, 0) << "an arrow is drawn";
    EXPECT_EQ(upper < lower, ascending == 1) << ascending << ": " << upper << " above, " << lower << " below";
  }
}

TEST_F(TablePaintTest, AColumnStartsWideEnoughForItsTitle) {
  fill();
  table_->addColumn(createIntegerColumn(countField(), 10), "Reply Size", 30, true);
  table_->addColumn(createIntegerColumn(countField(), 10), "TTL", 60, true);
  ref_ptr<DC> dc = createWindowDC(table_->getWindow());
  ASSERT_TRUE(dc);
  dc->selectFont(getDefaultFont());
  vector<uint32_t> widths;
  table_->getColumnWidths(widths);
  ASSERT_EQ(widths.size(), 4u);
  // Room for the title, its margins and a sort arrow; a column wider than that keeps its width.
  EXPECT_EQ(int(widths[2]), dc->getTextExtent("Reply Size").x + Table::titleRoom);
  EXPECT_EQ(widths[3], 60u);
  EXPECT_EQ(widths[0], 120u);
}

TEST_F(TablePaintTest, ColumnsStartWideEnoughForTheirFirstValues) {
  // (widths given before the rows come, as a saved layout gives them; the widths afterwards)
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    TearDown();
    SetUp();
    table_->addColumn(createTextColumn(nameField()), "N", 20, true);
    table_->addColumn(createIntegerColumn(countField(), 10), "C", 30, true);
    table_->addColumn(createTextColumn(nameField()), "Wide", 200, true);
    if (given)
      table_->setColumnWidths(vector<uint32_t>{20, 30, 200});
    objects_->add(1, "resolved", 1234567);
    objects_->add(2, "active", 5);
    show();
    ref_ptr<DC> dc = createWindowDC(table_->getWindow());
    ASSERT_TRUE(dc);
    dc->selectFont(getDefaultFont());
    vector<uint32_t> widths;
    table_->getColumnWidths(widths);
    // The text's room: 2 pixels before and 5 after; the first column also holds the indent.
    std::vector<uint32_t> fitted = {uint32_t(dc->getTextExtent("resolved").x + Table::indent + 9),
                                    uint32_t(dc->getTextExtent("1234567").x + 7), 200};
    EXPECT_EQ(std::vector<uint32_t>(widths.begin(), widths.end()),
              given ? std::vector<uint32_t>({20, 30, 200}) : fitted);
    // More rows later leave the widths as they are.
    objects_->add(3, "a name much longer than the others", 1);
    paint();
    vector<uint32_t> later;
    table_->getColumnWidths(later);
    EXPECT_TRUE(later == widths);
  }
}

TEST_F(TablePaintTest, RowGroundsGridAndTheBlankBelow) {
  fill();
  ref_ptr<Handler> handler = new Handler;
  table_->setDropHandler(handler);
  click(rowPoint(1));
  DataObject* data = new DataObject(nullptr);
  int header = table_->headerHeight();
  EXPECT_EQ(table_->dragOver(data, Point{40, header + Table::rowHeight * 3 + 4}), DWORD(DROPEFFECT_COPY));
  platform::pumpUntilIdle();
  COLORREF window = GetSysColor(COLOR_WINDOW);
  COLORREF grid = GetSysColor(COLOR_3DLIGHT);
  ASSERT_NE(window, grid);
  struct Case {
    char const* what;
    int x, y;
    COLORREF want;
  };
  for (Case c : {
           Case{"plain row", 100, header + 5, window},
           Case{"selected row", 100, header + 15 + 5, Table::selectionColor.colorRef()},
           Case{"drop target", 100, header + 45 + 5, Table::selectionColor.scaled(80).colorRef()},
           // (Row 0's bottom line lies under the focus frame of row 1.)
           Case{"row's bottom line", 100, header + 15 * 4 + 14, grid},
           Case{"the name column's right line", 119, header + 5, grid},
           Case{"the count column's right line", 179, header + 5, grid},
           Case{"past the columns", 300, header + 5, window},
           Case{"below the last row", 100, header + 15 * 6 + 5, window},
       }) {
    EXPECT_EQ(at(c.x, c.y), c.want) << c.what << std::hex << " seen " << at(c.x, c.y);
  }
  table_->dragLeave(data);
  data->Release();
  platform::pumpUntilIdle();
  EXPECT_EQ(rowGround(3), window) << "the drop target's ground goes with the drag";
  // Hidden selection: the selected row is painted as any other.
  table_->setShowSelection(false);
  paint();
  EXPECT_EQ(rowGround(1), window);
}

TEST_F(TablePaintTest, TheFocusFrameShowsOnlyWhileFocused) {
  fill();
  click(rowPoint(2));
  // The frame's top line lies one pixel above the row; its pattern leaves some pixels as they
  // were, so the line is looked at as a whole.
  int y = table_->headerHeight() + Table::rowHeight * 2 - 1;
  auto framed = [&] {
    int marked = 0;
    for (int x = 2; x < 170; ++x)
      marked += at(x, y) != GetSysColor(COLOR_3DLIGHT) && at(x, y) != Table::selectionColor.colorRef();
    return marked;
  };
  ASSERT_TRUE(table_->getWindow()->hasFocus());
  EXPECT_GT(framed(), 40);
  frame_->window->setFocus();
  platform::pumpUntilIdle();
  EXPECT_EQ(framed(), 0);
}

// New values of a row draw its line again under the columns only; a change of its ground (the
// selection) draws the whole line. A mark put on the window past the columns tells which.
TEST_F(TablePaintTest, ANewValueRedrawsTheRowUnderItsColumnsOnly) {
  fill();
  HWND h = hwnd();
  COLORREF mark = RGB(1, 2, 3);
  int y = table_->headerHeight() + Table::rowHeight * 2 + 5;
  auto markPastTheColumns = [&] {
    HDC dc = GetDC(h);
    for (int x = 250; x < 260; ++x)
      SetPixel(dc, x, y, mark);
    ReleaseDC(h, dc);
  };
  markPastTheColumns();
  ASSERT_EQ(at(255, y), mark);
  counting_->painted.clear();
  objects_->row(3)->count = 77;
  objects_->change(3);
  platform::pumpUntilIdle();
  EXPECT_EQ(counting_->painted, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(at(255, y), mark) << "past the columns, the line stays as it was";
  click(rowPoint(2));
  EXPECT_EQ(at(255, y), Table::selectionColor.colorRef()) << "a selection grounds the whole line";
  markPastTheColumns();
  table_->getWindow()->invalidate(false);
  platform::pumpUntilIdle();
  EXPECT_EQ(at(255, y), Table::selectionColor.colorRef());
}

TEST_F(TablePaintTest, ARowRepaintDrawsOnlyTheCellsInTheClip) {
  fill();
  counting_->painted.clear();
  table_->getWindow()->invalidateRect(Rect(0, table_->headerHeight() + Table::rowHeight * 4 + 2, 50,
                                           table_->headerHeight() + Table::rowHeight * 4 + 8),
                                      false);
  platform::pumpUntilIdle();
  EXPECT_EQ(counting_->painted, (std::map<int, int>{{4, 1}}));
  // A full repaint draws each shown row once.
  counting_->painted.clear();
  paint();
  EXPECT_EQ(counting_->painted, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
}

// A row that moves repaints the rows between its old and its new line, and nothing when it moves
// where nothing is shown; one that stays repaints its own line only while shown.
TEST_F(TablePaintTest, AMoveRepaintsOnlyTheRowsItShifts) {
  counting_ = new CountingValue;
  table_->addColumn(counting_, "Name", 120, true);
  for (uint32_t i = 0; i < 30; ++i)
    objects_->add(i + 1, "r" + std::to_string(100 + i), i);
  show();
  ASSERT_EQ(table_->visibleRows(), 12);
  struct Case {
    char const* what;
    uint32_t id;
    char const* name;
    int newIndex;
    std::map<int, int> painted;
  };
  for (Case const& c : {
           Case{"down within the view", 2, "r1035", 3, {{1, 1}, {2, 1}, {3, 1}}},
           Case{"up within the view", 2, "r1005", 1, {{1, 1}, {2, 1}, {3, 1}}},
           Case{"below the view", 25, "r1275", 27, {}},
           Case{"from below into the view",
                30,
                "r1001",
                1,
                {{1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 1},
                 {5, 1},
                 {6, 1},
                 {7, 1},
                 {8, 1},
                 {9, 1},
                 {10, 1},
                 {11, 1},
                 {12, 1}}},
           // A change that keeps the row's place repaints its line (and the focus frame's pixel
           // on each side) while it is shown, nothing once it is scrolled out of the view.
           Case{"in place within the view", 5, "r104", 5, {{4, 1}, {5, 1}, {6, 1}}},
           Case{"in place on the last line shown", 12, "r111", 12, {{11, 1}, {12, 1}}},
           Case{"in place below the view", 20, "r119", 20, {}},
       }) {
    counting_->painted.clear();
    objects_->row(c.id)->setName(string(c.name));
    objects_->change(c.id);
    platform::pumpUntilIdle();
    EXPECT_EQ(table_->findRow(c.id)->displayIndex, c.newIndex) << c.what;
    EXPECT_EQ(counting_->painted, c.painted) << c.what;
  }
}

// Whatever happens between repaints (values that change and change back, rows moving, the text
// colour, scrolling either way, the selection, parts of the window repainted), the window shows
// what a repaint of all of it shows.
TEST_F(TablePaintTest, TheWindowAlwaysShowsWhatAWholeRepaintShows) {
  table_->addColumn(createTextColumn(nameField()), "Name", 110, true);
  table_->addColumn(createIntegerColumn(countField(), 10), "Count", 90, true);
  table_->addColumn(createIntegerColumn(memberAccess<&Row::address>(), 10), "Address", 140, true);
  table_->addColumn(new CountingValue, "Plain", 140, true);
  for (uint32_t i = 0; i < 30; ++i)
    objects_->add(i + 1, "r" + std::to_string(100 + i), i % 3);
  show();
  ASSERT_LT(table_->getWindow()->getClientRect().width(), 480);
  Rect client = table_->getWindow()->getClientRect();
  auto grab = [&] {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.height(); ++y)
      for (int x = 0; x < client.width(); ++x)
        pixels.push_back(at(x, y));
    return pixels;
  };
  std::mt19937 random(20261217);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  std::string log;
  for (int round = 0; round < 40; ++round) {
    for (int step = 0; step < 8; ++step) {
      uint32_t id = pick(30) + 1;
      Row* row = objects_->row(id);
      switch (pick(8)) {
        case 0:
          log += " count";
          row->count = pick(3);
          objects_->change(id);
          break;
        case 1:
          log += " address";
          row->address = pick(2) * 1000;
          objects_->change(id);
          break;
        case 2:
          log += " name";
          row->setName(string(("r1" + std::to_string(pick(40))).c_str()));
          objects_->change(id);
          break;
        case 3:
          log += " colour";
          if (objects_->textColors.count(id))
            objects_->textColors.erase(id);
          else
            objects_->textColors[id] = Color::rgb(200, 0, 0);
          objects_->change(id);
          break;
        case 4:
          log += " columns";
          table_->scrollColumns(pick(2) ? 17 : -17);
          break;
        case 5:
          log += " rows";
          table_->scrollRows(pick(2) ? 2 : -2);
          break;
        case 6:
          log += " click";
          click(rowPoint(table_->firstShown() + int(pick(5))));
          break;
        default:
          log += " part";
          int x = int(pick(400));
          int y = int(pick(190));
          table_->getWindow()->invalidateRect(Rect(x, y, x + 5 + int(pick(60)), y + 1 + int(pick(20))),
                                              false);
          break;
      }
      if (pick(2)) {
        log += " paint";
        platform::pumpUntilIdle();
      }
    }
    platform::pumpUntilIdle();
    std::vector<COLORREF> shown = grab();
    paint();
    std::vector<COLORREF> whole = grab();
    auto differs = std::mismatch(shown.begin(), shown.end(), whole.begin()).first - shown.begin();
    ASSERT_TRUE(shown == whole) << "round " << round << ":" << log << "; first pixel apart: ("
                                << differs % client.width() << ", " << differs / client.width() << ")";
    log.clear();
  }
}

// Cells whose look did not change keep their pixels when their row changes: the row repaints
// from its first changed cell to its last (with the focus frame's pixel on each side, which is
// why the rows next to it repaint the same cells in part).
class TableLookTest : public TablePaintTest {
 protected:
  // Rows "r100" to "r105" (count i, address 10 * i) sorted by name, in the columns "Name",
  // "Count", "Address" and, when asked for, a last one without look keys.
  void fillKeyed(bool unkeyedLast) {
    name_ = new KeyedValue([](Row* r) { return std::string(r->name().c_str()); });
    count_ = new KeyedValue([](Row* r) { return std::to_string(r->count); });
    address_ = new KeyedValue([](Row* r) { return std::to_string(r->address); });
    table_->addColumn(name_, "Name", 100, true);
    table_->addColumn(count_, "Count", 60, true);
    table_->addColumn(address_, "Address", 60, true);
    if (unkeyedLast) {
      unkeyed_ = new CountingValue;
      table_->addColumn(unkeyed_, "Plain", 60, true);
    }
    for (uint32_t i = 0; i < 6; ++i)
      objects_->add(i + 1, "r" + std::to_string(100 + i), i)->address = 10 * i;
    show();
  }
  void freshTable() {
    table_->getWindow()->destroy();
    table_ = createTable(frame_->window);
    table_->getWindow()->setRect(nullptr, Rect(0, 0, 420, 200), 0);
    objects_ = new RowEnum;
    unkeyed_ = nullptr;
  }
  void forgetPaints() {
    for (KeyedValue* v : {name_.get(), count_.get(), address_.get()})
      v->painted.clear();
    if (unkeyed_)
      unkeyed_->painted.clear();
  }

  ref_ptr<KeyedValue> name_;
  ref_ptr<KeyedValue> count_;
  ref_ptr<KeyedValue> address_;
  ref_ptr<CountingValue> unkeyed_;
};

TEST_F(TableLookTest, AChangedRowRepaintsFromItsFirstChangedCellToItsLast) {
  using Painted = std::map<int, int>;
  Painted around{{1, 1}, {2, 1}, {3, 1}};
  struct Case {
    char const* what;
    bool unkeyedLast;
    std::function<void(Row*)> change;
    Painted name, count, address, unkeyed;
  };
  for (Case const& c : {
           Case{"nothing that shows", false, [](Row*) {}, {}, {}, {}, {}},
           Case{"one cell", false, [](Row* r) { r->count = 50; }, {}, around, {}, {}},
           Case{"two cells side by side",
                false,
                [](Row* r) {
                  r->count = 50;
                  r->address = 7;
                },
                {},
                around,
                around,
                {}},
           Case{"the cells at both ends, the one between too",
                false,
                [](Row* r) {
                  r->setName(string("r102x"));
                  r->address = 7;
                },
                around,
                around,
                around,
                {}},
           Case{"the text colour: every cell",
                false,
                [this](Row*) { objects_->textColors[3] = Color(17); },
                around,
                around,
                around,
                {}},
           Case{"one cell before a value without keys, which always repaints",
                true,
                [](Row* r) { r->count = 50; },
                {},
                around,
                around,
                around},
       }) {
    SCOPED_TRACE(c.what);
    freshTable();
    fillKeyed(c.unkeyedLast);
    forgetPaints();
    c.change(objects_->row(3));
    objects_->change(3);
    platform::pumpUntilIdle();
    EXPECT_EQ(name_->painted, c.name);
    EXPECT_EQ(count_->painted, c.count);
    EXPECT_EQ(address_->painted, c.address);
    if (unkeyed_)
      EXPECT_EQ(unkeyed_->painted, c.unkeyed);
  }
}

}  // namespace
}  // namespace tabletest
