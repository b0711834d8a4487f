// The table's context menu on the headless display: a right click selects and focuses the row
// under the pointer (a row of the selection keeps it), the listeners bound through a
// TableMenuBinder fill the menu, it pops up only when they added items, and the chosen item
// reaches the command listener with the row's id (-1 below the rows), never after a dismissal or
// once the enumeration is gone. Items are chosen with keys pressed inside the menu's own loop.
#include "TableTesting.h"
#include "base/Timer.h"
#include "gui/control/Menu.h"
#include "gui/table/TableMenuBinder.h"
#include "platform/headless/Headless.h"

namespace tabletest {
namespace {

// Presses the keys from a timer once a menu loop runs (its menu holds the capture); until then
// the timer queues itself again, up to `tries` times (a menu that never comes fails the test
// instead of keeping the loop busy).
ref_ptr<Timer> pressInMenu(std::vector<int> keys, int tries = -1) {
  return new Timer(0, [keys, tries] {
    if (!GetCapture()) {
      static std::vector<ref_ptr<Timer>> again;
      if (tries != 0)
        again.push_back(pressInMenu(keys, tries - 1));
      return;
    }
    for (int k : keys)
      platform::headless::pressKey(k);
  });
}

class MenuOwner {
 public:
  void fill(TableMenuEvent* event) {
    ++fills;
    filledFor = event->object ? event->object->getId() : BaseObject::noId;
    column = event->column;
    if (!offer)
      return;
    event->menu->addItem(1, "Show", false);
    event->menu->addItem(2, "Hide", false);
  }
  void command(MenuEvent* event) { chosen.push_back({event->getItemId(), event->getValue()}); }

  bool offer = true;
  int fills = 0;
  uint32_t filledFor = 0;
  int column = -2;
  std::vector<std::pair<unsigned, int>> chosen;
};

class TableMenuTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    addColumns();
    for (uint32_t i = 0; i < 6; ++i)
      objects_->add(i + 1, "r" + std::to_string(100 + i), i);
    show();
    binder_ = new TableMenuBinder(table_, &owner_, &MenuOwner::fill, &MenuOwner::command);
  }
  void TearDown() override {
    binder_ = nullptr;
    TableFixture::TearDown();
  }
  // A right click at the point, then the keys inside the menu, if one shows. The key timer is
  // queued behind the popup's: queued before it, it would wait for a menu that never came.
  void rightClick(Point p, std::vector<int> keys) {
    settle();
    rightButtonUp(p);
    if (!popupPending())
      return;
    ref_ptr<Timer> pressing = pressInMenu(std::move(keys));
    settle();
  }

  // The button's release told straight to the table, so that no loop runs the popup yet.
  void rightButtonUp(Point p) { table_->getWindow()->sendMessage(WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }

  MenuOwner owner_;
  ref_ptr<TableMenuBinder> binder_;
};

TEST_F(TableMenuTest, TheChoiceReachesTheCommandListenerWithTheRow) {
  struct Case {
    char const* what;
    std::vector<int> selectFirst;  // display indexes clicked first, the later ones with Shift
    Point point;
    std::vector<int> keys;
    std::vector<uint32_t> selected;
    uint32_t filledFor;
    int column;
    std::vector<std::pair<unsigned, int>> chosen;
  };
  int header = table_->headerHeight();
  Case const cases[] = {
      {"an unselected row is selected alone", {0}, rowPoint(2), {VK_DOWN, VK_RETURN}, {3}, 3, 0, {{1, 3}}},
      {"the second item", {}, rowPoint(4, 150), {VK_DOWN, VK_DOWN, VK_RETURN}, {5}, 5, 1, {{2, 5}}},
      {"a row of the selection keeps it",
       {1, 3},
       rowPoint(2),
       {VK_DOWN, VK_RETURN},
       {2, 3, 4},
       3,
       0,
       {{1, 3}}},
      {"below the rows",
       {},
       Point{40, header + 15 * 8},
       {VK_DOWN, VK_RETURN},
       {},
       BaseObject::noId,
       0,
       {{1, -1}}},
      {"dismissed", {}, rowPoint(1), {VK_DOWN, VK_ESCAPE}, {2}, 2, 0, {}},
  };
  for (Case const& c : cases) {
    // A plain click on an empty spot clears the selection between cases.
    click(Point{40, header + 15 * 9});
    for (size_t i = 0; i < c.selectFirst.size(); ++i) {
      if (i > 0)
        platform::inputKey(VK_SHIFT, true);
      click(rowPoint(c.selectFirst[i]));
      if (i > 0)
        platform::inputKey(VK_SHIFT, false);
    }
    owner_.chosen.clear();
    rightClick(c.point, c.keys);
    EXPECT_EQ(selected(), c.selected) << c.what;
    EXPECT_EQ(owner_.filledFor, c.filledFor) << c.what;
    EXPECT_EQ(owner_.column, c.column) << c.what;
    EXPECT_EQ(owner_.chosen, c.chosen) << c.what;
    EXPECT_FALSE(popupPending()) << c.what;
  }
  EXPECT_EQ(owner_.fills, 5);
}

TEST_F(TableMenuTest, ShiftF10AndTheMenuKeyOpenTheFocusedRowsMenu) {
  // The default window procedure makes either key a context menu request at -1, -1; the table
  // answers it with the focused row's menu, opened beside the row.
  struct Case {
    char const* what;
    bool shiftF10;
  } const cases[] = {{"Shift+F10", true}, {"the Menu key", false}};
  for (Case const& c : cases) {
    click(rowPoint(2));
    owner_.chosen.clear();
    settle();
    if (c.shiftF10) {
      platform::headless::keyDown(VK_SHIFT);
      platform::headless::pressKey(VK_F10);
      platform::headless::keyUp(VK_SHIFT);
    } else {
      platform::headless::pressKey(VK_APPS);
    }
    ref_ptr<Timer> pressing = pressInMenu({VK_DOWN, VK_DOWN, VK_RETURN}, 100);
    settle();
    EXPECT_EQ(owner_.filledFor, 3u) << c.what;
    EXPECT_EQ(owner_.chosen, (std::vector<std::pair<unsigned, int>>{{2, 3}})) << c.what;
    EXPECT_EQ(selected(), std::vector<uint32_t>{3}) << c.what;
    EXPECT_FALSE(popupPending()) << c.what;
  }
}

TEST_F(TableMenuTest, NoItemsNoPopupAndNoEnumerationNoCommand) {
  owner_.offer = false;
  click(rowPoint(1), 1);
  EXPECT_EQ(owner_.fills, 1);
  EXPECT_FALSE(popupPending()) << "an empty menu does not show";
  EXPECT_EQ(table_->focusRow(), table_->displayedAt(1));

  // The enumeration goes while the popup waits: the menu still shows, its choice is dropped.
  owner_.offer = true;
  rightButtonUp(rowPoint(2));
  ASSERT_TRUE(popupPending());
  table_->setObjects(nullptr);
  ref_ptr<Timer> pressing = pressInMenu({VK_DOWN, VK_RETURN});
  settle();
  EXPECT_TRUE(owner_.chosen.empty());

  // Without an enumeration nobody is asked to fill a menu.
  rightButtonUp(Point{40, 40});
  EXPECT_EQ(owner_.fills, 2);
  EXPECT_FALSE(popupPending());
}

TEST_F(TableMenuTest, ALaterClickReplacesAPopupNotShownYet) {
  // Two right clicks before the loop runs: only the second row's menu shows.
  rightButtonUp(rowPoint(1));
  rightButtonUp(rowPoint(3));
  ref_ptr<Timer> pressing = pressInMenu({VK_DOWN, VK_RETURN});
  settle();
  EXPECT_EQ(owner_.fills, 2);
  EXPECT_EQ(owner_.chosen, (std::vector<std::pair<unsigned, int>>{{1, 4}}));
  EXPECT_EQ(selected(), (std::vector<uint32_t>{4}));
}

}  // namespace
}  // namespace tabletest
