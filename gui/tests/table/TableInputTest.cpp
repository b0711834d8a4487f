// The table under the user's hand on the headless display: keys, clicks with Shift and Ctrl, the
// header's sorting clicks and column resizing, expand boxes, the wheel, scroll bar codes, drop
// feedback and scrolling while a drag rests near an edge.
#include "TableTesting.h"
#include "gui/transfer/DataObject.h"
#include "gui/transfer/DataTransfer.h"

namespace tabletest {
namespace {

// A data object held for one test (it counts like COM objects, from 1).
struct OwnedData {
  DataObject* object = new DataObject(nullptr);
  ~OwnedData() { object->Release(); }
  DataObject* get() const { return object; }
};

class TableInputTest : public TableFixture {
 protected:
  // n rows named "r100" ... in id order 1..n.
  void fill(uint32_t n) {
    addColumns();
    for (uint32_t i = 0; i < n; ++i)
      objects_->add(i + 1, "r" + std::to_string(100 + i), i);
    show();
  }
  void keyWith(int modifier, int vk) {
    platform::inputKey(modifier, true);
    key(vk);
    platform::inputKey(modifier, false);
    platform::pumpUntilIdle();
  }
  void clickWith(int modifier, Point p) {
    platform::inputKey(modifier, true);
    platform::pumpUntilIdle();
    click(p);
    platform::inputKey(modifier, false);
    platform::pumpUntilIdle();
  }
  int focusIndex() const { return table_->focusRow() ? table_->focusRow()->displayIndex : -1; }
};

TEST_F(TableInputTest, KeysMoveTheFocusAndTheSelectionFollows) {
  fill(40);
  int visible = table_->visibleRows();
  ASSERT_GT(visible, 5);
  table_->getWindow()->setFocus();
  platform::pumpUntilIdle();
  struct Step {
    int modifier;  // 0 for none
    int key;
    int focus;
    std::vector<uint32_t> selection;
  };
  std::vector<Step> steps = {
      {0, VK_DOWN, 1, {2}},
      {0, VK_DOWN, 2, {3}},
      {VK_SHIFT, VK_DOWN, 3, {3, 4}},
      {VK_SHIFT, VK_UP, 2, {3}},
      {VK_SHIFT, VK_UP, 1, {2, 3}},
      {VK_CONTROL, VK_DOWN, 2, {2, 3}},
      {0, VK_UP, 1, {2}},
      {0, VK_HOME, 0, {1}},
      {0, VK_UP, 0, {1}},
      {0, VK_NEXT, visible - 1, {uint32_t(visible)}},
      {0, VK_NEXT, 2 * visible - 1, {uint32_t(2 * visible)}},
      {0, VK_PRIOR, visible, {uint32_t(visible + 1)}},
      {0, VK_END, 39, {40}},
      {0, VK_DOWN, 39, {40}},
      {VK_CONTROL, VK_SPACE, 39, {}},
      {VK_CONTROL, VK_SPACE, 39, {40}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    Step const& s = steps[i];
    if (s.modifier)
      keyWith(s.modifier, s.key);
    else
      key(s.key);
    EXPECT_EQ(focusIndex(), s.focus) << "step " << i;
    EXPECT_EQ(selected(), s.selection) << "step " << i;
  }
  // Ctrl+A takes every displayed row, in display order.
  keyWith(VK_CONTROL, 'A');
  EXPECT_EQ(selected().size(), 40u);
  // The view follows the focus: the last row is on the last line.
  EXPECT_EQ(table_->firstShown(), 40 - visible);
}

TEST_F(TableInputTest, KeysOnAnEmptyTableChangeNothing) {
  addColumns();
  show();
  table_->getWindow()->setFocus();
  for (int vk : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_SPACE, VK_RETURN, VK_LEFT, VK_RIGHT})
    key(vk);
  EXPECT_EQ(table_->focusRow(), nullptr);
  EXPECT_TRUE(selected().empty());
}

TEST_F(TableInputTest, ClicksSelectWithShiftAndCtrl) {
  fill(10);
  ref_ptr<Counter> clicks = new Counter;
  table_->clickEvent()->addListener(clicks);
  struct Step {
    int modifier;
    int row;
    std::vector<uint32_t> selection;
  };
  for (Step s : std::vector<Step>{
           {VK_SHIFT, 4, {5}},             // Shift without an anchor: just the row
           {VK_SHIFT, 2, {3, 4, 5}},       // from the anchor, in display order
           {VK_CONTROL, 7, {3, 4, 5, 8}},  // Ctrl toggles one row and makes it the anchor
           {VK_CONTROL, 3, {3, 5, 8}},
           {VK_SHIFT, 5, {4, 5, 6}},  // the anchor is the row Ctrl made it
           {0, 1, {2}},
       }) {
    if (s.modifier)
      clickWith(s.modifier, rowPoint(s.row));
    else
      click(rowPoint(s.row));
    EXPECT_EQ(selected(), s.selection) << s.row;
    EXPECT_EQ(focusIndex(), s.row);
  }
  EXPECT_EQ(clicks->count, 6);
  EXPECT_EQ(clicks->object, 2u);
  EXPECT_EQ(clicks->column, 0);
  // A press on a row of a multi-selection keeps it while the button is down, and the release
  // without a drag leaves that row alone.
  keyWith(VK_CONTROL, 'A');
  settle();
  platform::inputPointerMove(screen(rowPoint(6)));
  platform::inputButton(0, true);
  platform::pumpUntilIdle();
  EXPECT_EQ(selected().size(), 10u);
  platform::inputButton(0, false);
  platform::pumpUntilIdle();
  EXPECT_EQ(selected(), (std::vector<uint32_t>{7}));
  // A click below the rows clears the selection.
  click(rowPoint(11));
  EXPECT_TRUE(selected().empty());
}

TEST_F(TableInputTest, HeaderClicksChooseTheSortOrder) {
  fill(5);
  Point name{60, 8};
  Point count{150, 8};
  auto order = [this] {
    vector<uint32_t> pairs;
    table_->getSortOrder(pairs);
    return std::vector<uint32_t>(pairs.begin(), pairs.end());
  };
  EXPECT_EQ(order(), (std::vector<uint32_t>{0, 1}));
  click(name);
  EXPECT_EQ(order(), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
  click(count);
  EXPECT_EQ(order(), (std::vector<uint32_t>{1, 1, 0, 0}));
  click(count);
  EXPECT_EQ(order(), (std::vector<uint32_t>{1, 0, 0, 0}));
  click(name);
  EXPECT_EQ(order(), (std::vector<uint32_t>{0, 1, 1, 0}));
  // A release away from the pressed column changes nothing.
  settle();
  platform::inputPointerMove(screen(name));
  platform::inputButton(0, true);
  platform::inputPointerMove(screen(count));
  platform::inputButton(0, false);
  platform::pumpUntilIdle();
  EXPECT_EQ(order(), (std::vector<uint32_t>{0, 1, 1, 0}));
  // Column 0 toggles strict ordering; shown, it is clicked to leave it again.
  table_->setStrictOrder(true);
  paint();
  click(Point{5, 8});
  EXPECT_FALSE(table_->strictOrder());
}

TEST_F(TableInputTest, AColumnIsNotResizedBelowSixPixels) {
  fill(3);
  platform::inputPointerMove(screen(Point{120, 8}));
  platform::inputButton(0, true);
  platform::inputPointerMove(screen(Point{150, 8}));
  platform::pumpUntilIdle();
  vector<uint32_t> widths;
  table_->getColumnWidths(widths);
  EXPECT_EQ(widths[0], 150u);
  platform::inputPointerMove(screen(Point{-100, 8}));
  platform::inputButton(0, false);
  platform::pumpUntilIdle();
  table_->getColumnWidths(widths);
  EXPECT_EQ(widths[0], 6u);
}

TEST_F(TableInputTest, ExpandBoxesToggleRowsAlsoWhenScrolledSideways) {
  addColumns();
  table_->addColumn(createTextColumn(nameField()), "Wide", 900, true);
  objects_->add(1, "a");
  objects_->add(2, "b", 0, 1);
  objects_->add(3, "c", 0, 2);
  show();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3}));
  // The box of row 2 (one ancestor) lies 16 to 31 pixels into the name column.
  click(rowPoint(1, 20));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2}));
  table_->scrollColumns(7);
  click(rowPoint(1, 20 - 7));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3}));
  // A click beside the box selects without toggling.
  click(rowPoint(0, 60 - 7));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(selected(), (std::vector<uint32_t>{1}));
}

TEST_F(TableInputTest, TheWheelScrollsOneRowPerFortyUnits) {
  fill(60);
  // The wheel goes to the window with the keyboard focus.
  table_->getWindow()->setFocus();
  platform::inputPointerMove(screen(rowPoint(2)));
  struct Case {
    int delta;
    int top;
  };
  for (Case c : {Case{-120, 3}, Case{-40, 4}, Case{-240, 10}, Case{120, 7}, Case{39, 7}, Case{1200, 0}}) {
    platform::inputWheel(c.delta);
    platform::pumpUntilIdle();
    EXPECT_EQ(table_->firstShown(), c.top) << c.delta;
  }
}

TEST_F(TableInputTest, ScrollBarCodes) {
  fill(60);
  int visible = table_->visibleRows();
  struct Case {
    int code;
    int top;
  };
  for (Case c : {Case{SB_LINEDOWN, 1}, Case{SB_PAGEDOWN, 1 + visible}, Case{SB_LINEUP, visible},
                 Case{SB_BOTTOM, 60 - visible}, Case{SB_LINEDOWN, 60 - visible},
                 Case{SB_PAGEUP, 60 - 2 * visible}, Case{SB_TOP, 0}, Case{SB_LINEUP, 0}}) {
    table_->getWindow()->sendMessage(WM_VSCROLL, WPARAM(c.code), 0);
    EXPECT_EQ(table_->firstShown(), c.top) << c.code;
  }
}

// A drop handler that answers what the test sets and counts the calls.
class Handler final : public RefCountedAs<IDropHandler> {
 public:
  DWORD query(IBase*, IDataObject*, Point*) override { return answer; }
  bool drop(IBase*, IDataObject*, Point*) override {
    ++drops;
    return true;
  }
  void leave(IBase*, IDataObject*) override { ++leaves; }
  DWORD answer = 0;
  int drops = 0;
  int leaves = 0;
};

TEST_F(TableInputTest, DropFeedbackHighlightsOrMarks) {
  fill(20);
  ref_ptr<Handler> handler = new Handler;
  table_->setDropHandler(handler);
  OwnedData data;
  struct Case {
    DWORD answer;
    int y;
    DWORD effect;
    int target;  // display index or -1
    bool mark;
    int markRow;  // display index, -1 for the end
  };
  int header = table_->headerHeight();
  for (Case c : {
           Case{DROPEFFECT_COPY | Table::dropHighlightRow, header + 15 * 2 + 3, DROPEFFECT_COPY, 2, false,
                -1},
           Case{DROPEFFECT_MOVE | Table::dropInsertionMark, header + 15 * 2 + 3, DROPEFFECT_MOVE, -1, true,
                2},
           Case{DROPEFFECT_MOVE | Table::dropInsertionMark, header + 15 * 2 + 12, DROPEFFECT_MOVE, -1, true,
                3},
           Case{DROPEFFECT_MOVE | Table::dropInsertionMark, header + 2, DROPEFFECT_MOVE, -1, true, 0},
           Case{DROPEFFECT_COPY, header + 15 * 4, DROPEFFECT_COPY, -1, false, -1},
           Case{0, header + 15 * 4, 0, -1, false, -1},
       }) {
    handler->answer = c.answer;
    EXPECT_EQ(table_->dragOver(data.get(), Point{40, c.y}), c.effect) << c.y;
    TableRow* target = table_->dropTargetRow();
    EXPECT_EQ(target ? target->displayIndex : -1, c.target) << c.y;
    EXPECT_EQ(table_->insertionMarkShown(), c.mark) << c.y;
    if (c.mark) {
      TableRow* mark = table_->insertionMarkRow();
      EXPECT_EQ(mark ? mark->displayIndex : -1, c.markRow) << c.y;
    }
  }
  handler->answer = DROPEFFECT_COPY;
  EXPECT_TRUE(table_->drop(data.get(), Point{40, header + 15 * 5 + 3}));
  EXPECT_EQ(handler->drops, 1);
  EXPECT_EQ(focusIndex(), 5);
  table_->dragLeave(data.get());
  EXPECT_EQ(handler->leaves, 1);
  EXPECT_EQ(table_->dropTargetRow(), nullptr);
}

TEST_F(TableInputTest, StrictOrderingTakesItsOwnRowsBack) {
  fill(6);
  table_->setStrictOrder(true);
  paint();
  ref_ptr<Counter> rowDrops = new Counter;
  table_->rowDropEvent()->addListener(rowDrops);
  click(rowPoint(1));
  OwnedData data;
  ASSERT_TRUE(setDataSourceWindow(data.get(), table_.get()));
  ASSERT_TRUE(setDataTargetWindow(data.get(), table_.get()));
  int header = table_->headerHeight();
  // Right after the selected row itself: no drop.
  EXPECT_EQ(table_->dragOver(data.get(), Point{40, header + 15 * 2 + 3}), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(table_->dragOver(data.get(), Point{40, header + 15 * 4 + 3}), DWORD(DROPEFFECT_MOVE));
  EXPECT_TRUE(table_->insertionMarkShown());
  EXPECT_TRUE(table_->drop(data.get(), Point{40, header + 15 * 4 + 3}));
  EXPECT_EQ(rowDrops->count, 1);
  EXPECT_EQ(rowDrops->object, 2u);
  EXPECT_EQ(rowDrops->extra, 4);  // after the row of id 4
  EXPECT_FALSE(table_->insertionMarkShown());
}

TEST_F(TableInputTest, ARestingDragScrollsFasterAndFaster) {
  fill(200);
  OwnedData data;
  int height = table_->getWindow()->getClientRect().height();
  Point bottom{40, height - 10};
  std::vector<int> steps;
  table_->dragOver(data.get(), bottom);  // remembered
  table_->dragOver(data.get(), bottom);  // starts the timing
  for (int i = 0; i < 10; ++i) {
    int before = table_->firstShown();
    clock_->advanceMs(99);
    table_->dragOver(data.get(), bottom);
    EXPECT_EQ(table_->firstShown(), before) << "after 99 ms, step " << i;
    clock_->advanceMs(1);
    table_->dragOver(data.get(), bottom);
    steps.push_back(table_->firstShown() - before);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 2, 2, 4, 4, 4, 4, 8, 8}));
  // Moving restarts at 1.
  Point moved{41, height - 10};
  table_->dragOver(data.get(), moved);
  table_->dragOver(data.get(), moved);
  clock_->advanceMs(100);
  int before = table_->firstShown();
  table_->dragOver(data.get(), moved);
  EXPECT_EQ(table_->firstShown(), before + 1);
  // The top band scrolls up; the middle does nothing.
  Point top{40, table_->headerHeight() + 5};
  table_->dragOver(data.get(), top);
  table_->dragOver(data.get(), top);
  clock_->advanceMs(100);
  before = table_->firstShown();
  table_->dragOver(data.get(), top);
  EXPECT_EQ(table_->firstShown(), before - 1);
  Point middle{40, height / 2};
  table_->dragOver(data.get(), middle);
  table_->dragOver(data.get(), middle);
  clock_->advanceMs(500);
  before = table_->firstShown();
  table_->dragOver(data.get(), middle);
  EXPECT_EQ(table_->firstShown(), before);
  table_->dragLeave(data.get());
}

TEST_F(TableInputTest, DoubleClicksActivateAndReturnToo) {
  fill(4);
  ref_ptr<Counter> activations = new Counter;
  table_->activateEvent()->addListener(activations);
  Point p = rowPoint(2, 150);
  platform::inputPointerMove(screen(p));
  for (int i = 0; i < 2; ++i) {
    platform::inputButton(0, true);
    platform::inputButton(0, false);
  }
  platform::pumpUntilIdle();
  EXPECT_EQ(activations->count, 1);
  EXPECT_EQ(activations->object, 3u);
  EXPECT_EQ(activations->column, 1);
  key(VK_RETURN);
  EXPECT_EQ(activations->count, 2);
  EXPECT_EQ(activations->column, -1);
}

}  // namespace
}  // namespace tabletest
