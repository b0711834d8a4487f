// Toolkit menus: command ids (the first of a run, the wrap, ids still in use passed over, lookups
// by command id), popups chosen with keys pressed from a timer inside the menu's own loop, and
// popups queued with showPopupMenu on the virtual clock (the latest wins, cancelled before and
// after showing, the cursor taken at the call). The context menus of labels and address edits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "base/Timer.h"
#include "gui/control/AddressEdit.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "platform/NameLookup.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

// Makes the first menu of a run and ends the process: code 0 when its first two items got command
// ids 2 and 3.
[[noreturn]] void checkFirstCommandIds() {
  ref_ptr<Menu> menu = createPopupMenu();
  menu->addItem(7, "First", false);
  menu->addSeparator(8);
  unsigned first = menu->commandIdOf(7);
  unsigned second = menu->commandIdOf(8);
  std::fprintf(stderr, "command ids %u %u\n", first, second);
  std::_Exit(first == 2 && second == 3 ? 0 : 1);
}

// The first menu items of a run, checked in a process of its own, which GoogleTest starts again
// for this test alone: in this one the tests before it, or an earlier round of a repeated run,
// have handed out ids already.
TEST(MenuFirstIdTest, TheFirstItemOfARunGetsCommandId2) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkFirstCommandIds(), ::testing::ExitedWithCode(0), "command ids 2 3");
  GTEST_FLAG_SET(death_test_style, style);
}

// Presses the keys from a timer once a menu loop runs (its menu holds the capture); until then
// the timer queues itself again, behind the timer that opens the menu.
ref_ptr<Timer> pressInMenu(std::vector<int> keys) {
  return new Timer(0, [keys] {
    if (!GetCapture()) {
      static std::vector<ref_ptr<Timer>> again;
      again.push_back(pressInMenu(keys));
      return;
    }
    for (int k : keys)
      hl::pressKey(k);
  });
}

class Recorder : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* menu = dynamic_cast<MenuEvent*>(event);
    ASSERT_TRUE(menu);
    items.push_back(menu->getItemId());
    commands.push_back(menu->getCommandId());
    values.push_back(menu->getValue());
  }
  std::vector<unsigned> items;
  std::vector<unsigned> commands;
  std::vector<int> values;
};

class MenuTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    frame->window->setFocus();
    settle();
  }
  // Three items: "Alpha" 10, "Beta" 20, "Gamma" 30.
  Menu* threeItems() {
    menus_.push_back(createPopupMenu());
    Menu* menu = menus_.back();
    menu->addItem(10, "Alpha", false);
    menu->addItem(20, "Beta", true);
    menu->addItem(30, "Gamma", false);
    return menu;
  }
  std::vector<ref_ptr<Menu>> menus_;
};

TEST_F(MenuTest, CommandIdsWrapAndPassOverThoseInUse) {
  setNextCommandIdForTesting(0xFFFE);
  Menu* held = threeItems();
  EXPECT_EQ(held->commandIdOf(10), 0xFFFEu);
  EXPECT_EQ(held->commandIdOf(20), 0xFFFFu);
  EXPECT_EQ(held->commandIdOf(30), 1u) << "after 0xFFFF comes 1";
  // The counter comes round to ids the held menu still uses: they are passed over.
  setNextCommandIdForTesting(0xFFFF);
  ref_ptr<Menu> other = createPopupMenu();
  other->addItem(1, "One", false);
  EXPECT_EQ(other->commandIdOf(1), 2u) << "0xFFFF and 1 are in use";
  EXPECT_EQ(itemIdOfCommand(0xFFFF), 20u) << "the held menu's entry is not overwritten";
  // Forgotten ids answer nothing and become free again.
  unsigned beta = held->commandIdOf(20);
  held->deleteItem(20);
  EXPECT_EQ(held->getItemCount(), 2);
  EXPECT_EQ(itemIdOfCommand(beta), 0u);
  EXPECT_FALSE(held->hasItem(beta));
  setNextCommandIdForTesting(0xFFFF);
  other->addItem(2, "Two", false);
  EXPECT_EQ(other->commandIdOf(2), 0xFFFFu);
}

TEST_F(MenuTest, HasItemAnswersForCommandIdsAndClearForgetsEverything) {
  Menu* menu = threeItems();
  unsigned alpha = menu->commandIdOf(10);
  ASSERT_NE(alpha, 10u);
  EXPECT_TRUE(menu->hasItem(alpha));
  EXPECT_FALSE(menu->hasItem(10)) << "an item id is not a command id";
  ref_ptr<Menu> sub = createPopupMenu();
  sub->addItem(1, "Inside", false);
  menu->addSubmenu(40, "More", sub, nullptr);
  EXPECT_EQ(menu->getItemCount(), 4);
  unsigned live = liveCommandIds();
  menu->clear();
  EXPECT_EQ(menu->getItemCount(), 0);
  EXPECT_EQ(GetMenuItemCount(menu->getHandle()), 0);
  EXPECT_EQ(liveCommandIds(), live - 4);
  EXPECT_EQ(itemIdOfCommand(alpha), 0u);
  menus_.clear();
  sub = nullptr;
  EXPECT_EQ(liveCommandIds(), 0u) << "a menu's end forgets its ids";
}

TEST_F(MenuTest, TrackPopupAnswersTheChosenItemAndZeroWhenDismissed) {
  Menu* menu = threeItems();
  struct Case {
    std::vector<int> keys;
    unsigned item;
  } const cases[] = {
      {{VK_DOWN, VK_RETURN}, 10},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 30},
      {{VK_UP, VK_RETURN}, 30},
      {{VK_DOWN, VK_ESCAPE}, 0},
  };
  for (Case const& c : cases) {
    ref_ptr<Timer> keys = pressInMenu(c.keys);
    unsigned command = 12345;
    unsigned item = menu->trackPopup(Point{200, 200}, &command);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(command, c.item ? menu->commandIdOf(c.item) : 0u);
    settle();
  }
}

TEST_F(MenuTest, AnEntryOfASubmenuIsChosenThroughItsParent) {
  // "Alpha", "Beta", "Gamma", then "More" holding "Deep" 41 and "Deeper" 42, which holds
  // "Deepest" 43: an entry chosen at any depth answers its own item id and command.
  Menu* menu = threeItems();
  ref_ptr<Menu> more = createPopupMenu();
  ref_ptr<Menu> deeper = createPopupMenu();
  more->addItem(41, "Deep", false);
  deeper->addItem(43, "Deepest", false);
  more->addSubmenu(42, "Deeper", deeper, nullptr);
  menu->addSubmenu(40, "More", more, nullptr);
  struct Case {
    std::vector<int> keys;
    unsigned item;
    Menu* owner;
  } const cases[] = {
      {{VK_UP, VK_RIGHT, VK_RETURN}, 41, more},
      {{VK_UP, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_RETURN}, 43, deeper},
      {{VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0, nullptr},
      {{VK_DOWN, VK_RETURN}, 10, menu},
  };
  for (Case const& c : cases) {
    ref_ptr<Timer> keys = pressInMenu(c.keys);
    unsigned command = 12345;
    unsigned item = menu->trackPopup(Point{200, 200}, &command);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(command, c.owner ? c.owner->commandIdOf(c.item) : 0u);
    settle();
  }
  // A command of another menu answers no item.
  ref_ptr<Menu> other = createPopupMenu();
  other->addItem(50, "Elsewhere", false);
  EXPECT_FALSE(menu->hasItem(other->commandIdOf(50)));
  EXPECT_TRUE(menu->hasItem(deeper->commandIdOf(43)));
}

TEST_F(MenuTest, AMenuEndsTheCaptureHeldBeforeIt) {
  // A widget that held the pointer when its menu opened (a hovered title) has it no more
  // afterwards, whether the menu was dismissed or an item chosen: the next click goes where the
  // pointer is.
  Menu* menu = threeItems();
  for (std::vector<int> keys : {std::vector<int>{VK_ESCAPE}, std::vector<int>{VK_DOWN, VK_RETURN}}) {
    frame->window->setCapture();
    ASSERT_EQ(GetCapture(), frame->hwnd());
    ref_ptr<Timer> press = pressInMenu(keys);
    (void)menu->trackPopup(Point{200, 200}, nullptr);
    settle();
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(MenuTest, OfTwoQueuedPopupsOnlyTheSecondShows) {
  Menu* first = threeItems();
  Menu* second = threeItems();
  ref_ptr<Recorder> a = new Recorder;
  ref_ptr<Recorder> b = new Recorder;
  ref_ptr<PopupRequest> ra = showPopupMenu(first, a, Point{150, 150}, 1);
  ref_ptr<PopupRequest> rb = showPopupMenu(second, b, Point{150, 150}, 2);
  ref_ptr<Timer> keys = pressInMenu({VK_DOWN, VK_DOWN, VK_RETURN});
  settle();
  EXPECT_TRUE(a->items.empty());
  ASSERT_EQ(b->items.size(), 1u);
  EXPECT_EQ(b->items[0], 20u);
  EXPECT_EQ(b->commands[0], second->commandIdOf(20));
  EXPECT_EQ(b->values[0], 2);
  EXPECT_FALSE(popupPending());
  // Destroying the first request now cancels nothing; nor does the second's after it showed.
  ra = nullptr;
  rb = nullptr;
}

TEST_F(MenuTest, ARequestDestroyedBeforeTheLoopRunsCancelsThePopup) {
  Menu* menu = threeItems();
  ref_ptr<Recorder> listener = new Recorder;
  ref_ptr<PopupRequest> request = showPopupMenu(menu, listener, Point{150, 150}, 0);
  EXPECT_TRUE(popupPending());
  request = nullptr;
  EXPECT_FALSE(popupPending());
  settle();
  EXPECT_TRUE(listener->items.empty());

  // A dismissed menu is reported with item 0; a later destruction of its request does nothing.
  ref_ptr<Recorder> other = new Recorder;
  ref_ptr<PopupRequest> shown = showPopupMenu(menu, other, Point{150, 150}, 5);
  ref_ptr<Timer> keys = pressInMenu({VK_ESCAPE});
  settle();
  ASSERT_EQ(other->items.size(), 1u);
  EXPECT_EQ(other->items[0], 0u);
  EXPECT_EQ(other->commands[0], 0u);
  ref_ptr<PopupRequest> next = showPopupMenu(menu, other, Point{150, 150}, 6);
  shown = nullptr;
  EXPECT_TRUE(popupPending()) << "the shown request's end leaves the next popup alone";
  next = nullptr;
  EXPECT_FALSE(popupPending());
}

TEST_F(MenuTest, PointZeroIsTheCursorAtTheCall) {
  Menu* menu = threeItems();
  hl::moveMouse(300, 220);
  settle();
  ref_ptr<Recorder> listener = new Recorder;
  ref_ptr<PopupRequest> request = showPopupMenu(menu, listener, Point{}, 0);
  hl::moveMouse(20, 20);
  EXPECT_EQ(pendingPopupPoint(), (Point{300, 220}));
  request = nullptr;
}

class ContextMenuTest : public ControlTest {
 protected:
  // Opens the widget's context menu and lets `keys` choose in it.
  void choose(IWindow* window, std::vector<int> keys) {
    window->sendMessage(WM_CONTEXTMENU, WPARAM(window->getHandle()), MAKELPARAM(-1, -1));
    ref_ptr<Timer> pressing = pressInMenu(std::move(keys));
    settle();
  }
};

TEST_F(ContextMenuTest, APlainLabelCopiesAllThroughItsMenu) {
  clearClipboard();
  ref_ptr<Label> label = createLabel(frame->window, "The quick brown fox jumps over the lazy dog", false);
  place(label->getWindow(), Rect(10, 10, 110, 30));
  label->getWindow()->sendMessage(WM_CONTEXTMENU, 0, 0);
  IMenu* menu = pendingPopupMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetMenuState(menu->getHandle(), 0, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED))
      << "\"Copy\" without a selection";
  ref_ptr<Timer> pressing = pressInMenu({VK_UP, VK_RETURN});
  settle();
  EXPECT_EQ(clipboardText(), "The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(label->getSelectionStart(), label->getSelectionEnd()) << "the choice clears the selection";
}

TEST_F(ContextMenuTest, TheAddressEditEnablesWhatApplies) {
  ref_ptr<AddressEdit> edit = createAddressEdit(frame->window);
  place(edit->getWindow(), Rect(10, 10, 160, 32));
  edit->setText("10.1.1.1");
  // Menu positions: Undo, -, Cut, Copy, Paste, Delete, -, Select All, -, Lookup Address.
  struct Case {
    int start, end;
    bool undo, cut, selectAll;
  } const cases[] = {
      {0, 0, false, false, true},
      {2, 5, false, true, true},
      {0, -1, false, true, false},
  };
  for (Case const& c : cases) {
    edit->setSelection(c.start, c.end);
    edit->getWindow()->sendMessage(WM_CONTEXTMENU, 0, 0);
    IMenu* menu = pendingPopupMenu();
    ASSERT_TRUE(menu);
    HMENU h = menu->getHandle();
    auto enabled = [h](UINT position) { return !(GetMenuState(h, position, MF_BYPOSITION) & MF_GRAYED); };
    EXPECT_EQ(GetMenuItemCount(h), 10);
    EXPECT_EQ(enabled(0), c.undo) << c.start << "," << c.end;
    EXPECT_EQ(enabled(2), c.cut) << c.start << "," << c.end;
    EXPECT_EQ(enabled(3), c.cut) << c.start << "," << c.end;
    EXPECT_EQ(enabled(5), c.cut) << c.start << "," << c.end;
    EXPECT_TRUE(enabled(4)) << "Paste";
    EXPECT_EQ(enabled(7), c.selectAll) << c.start << "," << c.end;
    EXPECT_TRUE(enabled(9)) << "Lookup Address";
    cancelPendingPopup(pendingPopupRequest());
  }
  EXPECT_TRUE(edit->getWindow()->hasFocus()) << "the menu gives the edit the focus";
  // Choosing "Select All" runs it; a dismissed menu does nothing.
  edit->setSelection(1, 1);
  choose(edit->getWindow(), {VK_ESCAPE});
  int start = 0, end = 0;
  edit->getSelection(&start, &end);
  EXPECT_EQ(start, 1);
  choose(edit->getWindow(), {VK_UP, VK_UP, VK_RETURN});
  edit->getSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 8);
}

TEST_F(ContextMenuTest, LookupAddressFromTheMenuResolvesLocalhost) {
  ref_ptr<AddressEdit> edit = createAddressEdit(frame->window);
  place(edit->getWindow(), Rect(10, 10, 160, 32));
  edit->setText("localhost");
  choose(edit->getWindow(), {VK_UP, VK_RETURN});
  EXPECT_TRUE(edit->pendingForward());
  platform::waitForNameLookups();
  settle();
  EXPECT_EQ(std::string(edit->getText().c_str()), "127.0.0.1");
}

}  // namespace
