// The tabbed pane and the titled card pane: selection on adding, the scrolled row with its
// "..." button, change events only for the user's choices, hiding tabs, saved state (a stale
// active tab, empty page states, names too long for a key) and the banner of titled pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/Timer.h"
#include "gui/control/Menu.h"
#include "gui/layout/TabbedPane.h"
#include "gui/layout/TitledCardPane.h"
#include "gui/window/Focus.h"
#include "gui/window/Persistent.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

namespace hl = platform::headless;

// A page with saved state of its own: it records what it is given to load.
class Page : public RefCountedAs<IWindowHandler>, public IPersistent {
 public:
  explicit Page(std::string name) : name(std::move(name)) {}
  // Answers one id, with the page's window, and null for other ids or before makeIn has run. The
  // cast to IWindow* comes before the pointer turns into void*, because the receiver can only cast
  // it back to that same type.
  void* getInterface(uint32_t id) override {
    return id == iid::window ? static_cast<IWindow*>(window.get()) : nullptr;
  }
  // Notes the hint and answers with the fixed `size`, so a test can check both what the pane
  // offered and what it made of the answer.
  Point getPreferredSize(int w, int h) override {
    hints.push_back(Point{w, h});
    return size;
  }
  // Adds an entry whatever the message holds, so an empty `loaded` proves that load was not
  // called. What save writes is the page's own name, which shows whose state came back.
  void load(OldMessage const& message) override { loaded.push_back(message.getString("v")); }
  void save(OldMessage& message) override { message.setString("v", string(name.c_str())); }
  // Must run before the page is added to a pane, as the page has no window to hand out until then.
  // The page registers as its own persistent object only on request; without that the pane saves
  // nothing for it.
  void makeIn(IWindow* parent, bool persistent) {
    window = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, false);
    if (persistent)
      registration = createPersistentDependence(this, this);
  }

  std::string name;
  ref_ptr<Window> window;
  // Stays null for a page made without saved state.
  ref_ptr<PersistentDependence> registration;
  Point size{100, 50};
  std::vector<Point> hints;
  std::vector<string> loaded;
};

// Runs `act` from a timer once a menu loop runs (its menu holds the capture); until then the timer
// queues itself again, behind the timer that opens the menu.
ref_ptr<Timer> inMenu(std::function<void()> act) {
  // The caller has to start this before the menu opens and keep the returned reference while
  // messages are pumped. With no capture the run ends by queuing a fresh timer that holds the same
  // action.
  return new Timer(0, [act] {
    if (!GetCapture()) {
      // Static, because the reference that inMenu returns would otherwise be gone at the end of
      // this call, before the new timer has had its turn.
      static std::vector<ref_ptr<Timer>> again;
      again.push_back(inMenu(act));
      return;
    }
    act();
  });
}

// The item's text and check mark, as "Name" or "Name*".
std::string menuItem(HMENU menu, UINT position) {
  // Zeroed and one unit longer than `cch` admits, so the copy loop finds a terminating zero even
  // after a text of 63 units.
  char16_t text[64] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_STATE;
  info.dwTypeData = reinterpret_cast<LPWSTR>(text);
  info.cch = 63;
  // TRUE makes the second argument a position rather than a command id.
  if (!GetMenuItemInfoW(menu, position, TRUE, &info))
    return "<none>";
  std::string out;
  // The cast narrows each UTF-16 unit to a char, which suits the ASCII tab names used here.
  for (char16_t const* c = text; *c; ++c)
    out += char(*c);
  return out + ((info.fState & MFS_CHECKED) ? "*" : "");
}

// Holds one pane under a popup frame, its pages in the order they were added, and a count of
// change events. A test calls make for the pane and its tabs, acts on it, then compares shown(),
// the current index and changes_. The pages are referenced here as well as handed to the pane, so
// they can still be inspected after a tab is hidden or removed.
class TabbedPaneTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    frame_ = widget("frame");
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame_->window->setRect(nullptr, Rect(10, 10, 610, 410), 0);
  }
  // The order matters: windows go first, and the pump then delivers what they left in the queue
  // while the pages and panes still exist. The context goes after them, since it carries the
  // timers and the message window they may use. The window checks cover a test that has already
  // destroyed its pane's window.
  void TearDown() override {
    if (pane_ && pane_->getWindow())
      pane_->getWindow()->destroy();
    if (cards_ && cards_->getWindow())
      cards_->getWindow()->destroy();
    platform::pumpUntilIdle();
    pages_.clear();
    pane_ = nullptr;
    cards_ = nullptr;
    context_.reset();
    guitest::GuiTest::TearDown();
  }

  TabbedPane* make(int width, std::vector<const char*> names, bool persistent = false) {
    pane_ = createTabbedPane(frame_->window);
    pane_->getWindow()->setRect(nullptr, Rect(0, 0, width, 300), 0);
    // Reset and listening before the first tab is added, so an event fired by the selection on
    // adding would be counted.
    changes_ = 0;
    pane_->changeEvent()->addListener(new guitest::FunctionListener([this](IEvent*) { ++changes_; }));
    for (const char* name : names)
      add(name, persistent);
    return pane_;
  }
  // The page's window is made as a child of the pane before addTab sees the page. The returned
  // pointer is kept alive by `pages_`.
  Page* add(const char* name, bool persistent) {
    pages_.push_back(new Page(name));
    pages_.back()->makeIn(pane_->getWindow(), persistent);
    pane_->addTab(name, pages_.back().get());
    return pages_.back();
  }
  // One flag per page in the order of adding, so the result lines up with the tab indexes.
  std::vector<bool> shown() const {
    std::vector<bool> out;
    for (auto const& p : pages_)
      out.push_back(p->window->isVisible());
    return out;
  }
  // Injects the click at screen coordinates and then drains the loop, so the press and release
  // take the same way through queue and filters as real input.
  void clickAt(Point client) {
    Point p = pane_->getWindow()->clientToScreen(client);
    hl::click(p.x, p.y);
    guitest::drain(loop_);
  }
  // Takes a tab index or, when the row overflows, the tab count, which is the entry of the button.
  // The index is not checked against the number of rectangles.
  Point centerOf(int index) {
    Rect r = pane_->tabRects()[unsigned(index)];
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HandleManager loop_;
  // Timers and the shared message window, for the tests that open the "..." menu.
  std::optional<BaseContext> context_;
  guitest::TestWidget* frame_ = nullptr;
  ref_ptr<TabbedPane> pane_;
  ref_ptr<TitledCardPane> cards_;
  std::vector<ref_ptr<Page>> pages_;
  // Change events heard since make().
  int changes_ = 0;
};

TEST_F(TabbedPaneTest, TheFirstTabAddedIsSelectedAndLaterPagesAreHidden) {
  make(500, {"General", "Network", "Advanced"});
  EXPECT_EQ(pane_->getCurrentIndex(), 0);
  EXPECT_EQ(pane_->getTabCount(), 3);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(changes_, 0);

  pane_->getWindow()->layout();
  vector<Rect> const& rects = pane_->tabRects();
  ASSERT_EQ(rects.size(), 3u) << "everything fits: no button";
  // Tabs start at x = 2 and the current one is widened by 2 on both sides. That gives 0 here, and
  // puts the right edge 2 pixels over the start of the next tab.
  EXPECT_EQ(rects[0].left, 0) << "the current tab reaches 2 further left";
  EXPECT_EQ(rects[0].top, 0);
  EXPECT_EQ(rects[1].left, rects[0].right - 2);
  int row = rects[1].bottom;
  EXPECT_EQ(pages_[0]->window->getRect(), Rect(2, row + 2, 498, 298)) << "below the row, 2 pixels in";
  // Hidden pages are placed too, so that a later selection finds them at the right size.
  EXPECT_EQ(pages_[2]->window->getRect(), pages_[0]->window->getRect());

  pane_->select(2);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  // Indexes outside 0 to 2 are ignored and the third tab stays current.
  pane_->select(7);
  pane_->select(-1);
  EXPECT_EQ(pane_->getCurrentIndex(), 2);
  EXPECT_EQ(changes_, 0) << "the program's selections fire nothing";
}

TEST_F(TabbedPaneTest, OverflowingTabsScrollToTheCurrentOneAndEndWithTheButton) {
  make(600, {"First tab", "Second tab", "Third tab", "Fourth tab", "Fifth tab"});
  // A copy, because the resize and the selection below lay the row out again. At 600 pixels the
  // five tabs fit, so these are their unscrolled places.
  vector<Rect> natural = pane_->tabRects();
  int tabWidth = natural[1].width();
  int buttonWidth = 0;
  // Narrow enough for three of the five tabs and the button.
  pane_->getWindow()->setRect(nullptr, Rect(0, 0, natural[3].right - 20, 300), 0);
  pane_->select(2);
  vector<Rect> rects = pane_->tabRects();
  ASSERT_EQ(rects.size(), 6u) << "five tabs and the button";
  buttonWidth = rects[5].width();
  EXPECT_EQ(pane_->firstVisible(), 1) << "the tab before the current one comes first";
  EXPECT_EQ(rects[1].left, 2) << "where the first tab started";
  // The room left for tabs: the pane's width less the button's.
  int avail = natural[3].right - 20 - buttonWidth;
  int last = pane_->lastVisible();
  EXPECT_GE(last, 2);
  EXPECT_LE(rects[unsigned(last)].right - 2, avail + 2);
  // The button starts where the last tab ends before widening. When that tab is the current one,
  // index 2, its rectangle is 2 pixels too long and these are taken off again.
  EXPECT_EQ(rects[5].left, rects[unsigned(last)].right - (last == 2 ? 2 : 0)) << "the button after the last";
  if (last + 1 < 5) {
    EXPECT_GT(rects[unsigned(last) + 1].right - 2, avail) << "the next tab would not fit";
  }
  EXPECT_GT(tabWidth, 0);

  // Hit tests: the current tab, the others in range, the button; nothing past them.
  EXPECT_EQ(pane_->hitTestTab(centerOf(2)), 2);
  EXPECT_EQ(pane_->hitTestTab(centerOf(1)), 1);
  EXPECT_EQ(pane_->hitTestTab(centerOf(5)), 5) << "the button answers the tab count";
  EXPECT_EQ(pane_->hitTestTab(Point{rects[5].right + 1, 5}), -1);

  // The menu lists every shown tab, the current one checked; a choice selects and fires.
  pane_->setTabVisible(3, false);
  std::vector<std::pair<int, bool>> entries;
  for (auto const& e : pane_->tabMenuEntries())
    entries.push_back({e.itemId, e.checked});
  // An item id is the tab's index plus one, which leaves 0 free for a dismissed menu. So the
  // current tab 2 appears as id 3, and hiding tab 3 takes out id 4 without renumbering the fifth
  // tab.
  EXPECT_EQ(entries, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, true}, {5, false}}));
  // Id 5 is index 4; selecting it also scrolls the row until the last tab shows, as lastVisible
  // confirms below.
  pane_->onTabMenu(5);
  EXPECT_EQ(pane_->getCurrentIndex(), 4);
  EXPECT_EQ(changes_, 1);
  pane_->onTabMenu(0);
  EXPECT_EQ(changes_, 1) << "a dismissed menu";
  EXPECT_EQ(pane_->lastVisible(), 4);

  // Preferred width: three neighbouring tabs and the button at most, when the row overflows.
  pane_->setTabVisible(3, true);
  // Text widths depend on the font, so the width is held between bounds: below the right edge of
  // the full row, and at least one and a half tabs.
  Point size = pane_->getPreferredSize(-1, -1);
  EXPECT_LT(size.x, natural[4].right);
  EXPECT_GE(size.x, 3 * tabWidth / 2);
}

TEST_F(TabbedPaneTest, TheButtonsMenuListsTheShownTabsAndItsChoiceSelects) {
  // Has to exist before the pane is used here, because both the queued menu and inMenu depend on
  // timers.
  context_.emplace();
  make(600, {"First tab", "Second tab", "Third tab", "Fourth tab", "Fifth tab"});
  vector<Rect> natural = pane_->tabRects();
  pane_->getWindow()->setRect(nullptr, Rect(0, 0, natural[3].right - 20, 300), 0);
  pane_->select(2);
  pane_->setTabVisible(3, false);
  pane_->getWindow()->setFocus();
  platform::pumpUntilIdle();
  vector<Rect> rects = pane_->tabRects();
  ASSERT_EQ(rects.size(), 6u) << "the row overflows";
  Rect button = rects.back();
  Point buttonCentre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};

  // The press queues the menu of the shown tabs at the button's bottom-left corner.
  IWindow* window = pane_->getWindow();
  // Sent straight to the window, without running the loop: the menu is queued but cannot open yet,
  // which leaves time to read its items and position.
  window->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(buttonCentre.x, buttonCentre.y));
  ASSERT_TRUE(popupPending());
  EXPECT_EQ(pendingPopupPoint(), window->clientToScreen(Point{button.left, button.bottom}));
  HMENU menu = pendingPopupMenu()->getHandle();
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    items.push_back(menuItem(menu, UINT(i)));
  EXPECT_EQ(items, (std::vector<std::string>{"First tab", "Second tab", "Third tab*", "Fifth tab"}));
  EXPECT_FALSE(window->hasCapture()) << "the menu takes the pointer, not the button";
  window->sendMessage(WM_LBUTTONUP, 0, MAKELPARAM(buttonCentre.x, buttonCentre.y));

  // The last item is the fifth tab (item id 5): chosen, it is selected and the change fires.
  ref_ptr<Timer> keys = inMenu([] {
    // With no item marked, Up goes to the last one.
    hl::pressKey(VK_UP);
    hl::pressKey(VK_RETURN);
  });
  // Runs the menu's own loop inside the pump and comes back once the menu has closed.
  platform::pumpUntilIdle();
  EXPECT_FALSE(popupPending());
  EXPECT_EQ(pane_->getCurrentIndex(), 4);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, true}));

  // The expected index and count carry on from the choice above and from row to row, so the order
  // of the rows matters. The count starts at 1, rises to 2 with the second tab and stays there.
  struct Case {
    const char* what;
    std::function<void()> inside;  // run in the menu's loop
    int current;
    int changes;
  } const cases[] = {
      {"dismissed", [] { hl::pressKey(VK_ESCAPE); }, 4, 1},
      {"the second tab",
       [] {
         // The first Down marks the first item, the second one the second item, whose id 2 selects
         // index 1.
         hl::pressKey(VK_DOWN);
         hl::pressKey(VK_DOWN);
         hl::pressKey(VK_RETURN);
       },
       1, 2},
      // The first item's tab is hidden while the menu is open: its choice selects nothing.
      {"a tab hidden meanwhile",
       [this] {
         // The open menu was filled earlier and still offers this tab. Its id 1 arrives for a
         // hidden index 0, so the second tab stays current and nothing fires.
         pane_->setTabVisible(0, false);
         hl::pressKey(VK_DOWN);
         hl::pressKey(VK_RETURN);
       },
       1, 2},
  };
  for (Case const& c : cases) {
    pane_->setTabVisible(0, true);
    // Read again for each case: a changed selection can scroll the row and move the button.
    rects = pane_->tabRects();
    ASSERT_EQ(rects.size(), 6u) << c.what;
    // Created before the click, since clickAt drains the loop and the menu may open within it.
    ref_ptr<Timer> act = inMenu(c.inside);
    clickAt(Point{(rects[5].left + rects[5].right) / 2, (rects[5].top + rects[5].bottom) / 2});
    platform::pumpUntilIdle();
    EXPECT_FALSE(popupPending()) << c.what;
    EXPECT_EQ(pane_->getCurrentIndex(), c.current) << c.what;
    EXPECT_EQ(changes_, c.changes) << c.what;
  }

  // A tab click still works after the menus: the button left no capture behind.
  pane_->setTabVisible(0, true);
  // The second tab is current and the row starts at the one before it, so the click reaches a
  // different tab and the count goes from 2 to 3.
  clickAt(centerOf(pane_->firstVisible()));
  EXPECT_EQ(pane_->getCurrentIndex(), pane_->firstVisible());
  EXPECT_EQ(changes_, 3);

  // A menu still waiting goes with the pane's window and never shows.
  rects = pane_->tabRects();
  // Pressed but not pumped, so the menu is still pending when the window is destroyed.
  window->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rects.back().left + 2, rects.back().top + 2));
  ASSERT_TRUE(popupPending());
  window->destroy();
  EXPECT_FALSE(popupPending());
  platform::pumpUntilIdle();
  EXPECT_EQ(changes_, 3);
}

TEST_F(TabbedPaneTest, OnlyTheUsersChoicesFireTheChangeEvent) {
  make(500, {"One", "Two", "Three"});
  // Without the filter Ctrl+Tab would reach the page as an ordinary key.
  loop_.addFilter(dialogKeyFilter);
  pane_->getWindow()->layout();
  pane_->getWindow()->update();

  Point two = centerOf(1);
  clickAt(two);
  EXPECT_EQ(pane_->getCurrentIndex(), 1);
  EXPECT_EQ(changes_, 1) << "a click";
  // Still at the height of the row, but to the right of three short tabs.
  clickAt(Point{450, 10});
  EXPECT_EQ(changes_, 1) << "past the tabs";

  // A press on one tab and a release on another chooses nothing.
  guitest::pressAndRelease(loop_, pane_->getWindow(), centerOf(0), centerOf(2));
  EXPECT_EQ(pane_->getCurrentIndex(), 1);
  EXPECT_EQ(changes_, 1);

  // The focus sits in a page, so the pane has to be found from one of its children.
  pages_[1]->window->setFocus();
  hl::keyDown(VK_CONTROL);
  guitest::pressKey(loop_, VK_TAB);
  hl::keyUp(VK_CONTROL);
  EXPECT_EQ(pane_->getCurrentIndex(), 2) << "Ctrl+Tab";
  pane_->nextTab(true);
  EXPECT_EQ(pane_->getCurrentIndex(), 0) << "wraps around";
  pane_->nextTab(false);
  EXPECT_EQ(pane_->getCurrentIndex(), 2);
  EXPECT_EQ(changes_, 1) << "Ctrl+Tab fires nothing";
}

TEST_F(TabbedPaneTest, HidingTheCurrentTabMovesOnAndHidingTheLastLeavesNone) {
  make(500, {"A", "B", "C"});
  pane_->select(2);
  pane_->setTabVisible(2, false);
  EXPECT_EQ(pane_->getCurrentIndex(), 0) << "wrapped around to the next shown tab";
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  // A hidden tab keeps its index and its entry; just the rectangle is empty.
  EXPECT_TRUE(pane_->tabRects()[2].isEmpty());
  pane_->setTabAvailable(1, false);
  EXPECT_EQ(pane_->getCurrentIndex(), 0);
  pane_->select(1);
  EXPECT_EQ(pane_->getCurrentIndex(), 0) << "an unavailable tab cannot be selected";
  // Tab 2 is hidden and tab 1 unavailable at this point, so there is nothing to move on to.
  pane_->setTabVisible(0, false);
  EXPECT_EQ(pane_->getCurrentIndex(), -1) << "no tab is shown";
  EXPECT_TRUE(pages_[0]->window->isVisible()) << "the page that was shown stays";

  pane_->setTabVisible(1, true);
  pane_->setTabAvailable(1, true);
  pane_->select(1);
  pane_->setTabAvailable(0, false);
  // Tabs 0 and 2 are hidden already. The check asks merely that the current tab is left, not where
  // the selection goes.
  pane_->setTabAvailable(1, false);
  EXPECT_NE(pane_->getCurrentIndex(), 1) << "the current tab made unavailable is left";
  EXPECT_EQ(changes_, 0);

  pane_->removeAllTabs();
  EXPECT_EQ(pane_->getTabCount(), 0);
  EXPECT_EQ(pane_->getCurrentIndex(), -1);
  // With no tabs there is no row either, which leaves the 2-pixel margin on both sides.
  EXPECT_EQ(pane_->getPreferredSize(-1, -1), (Point{4, 4}));
}

TEST_F(TabbedPaneTest, SavedStateRestoresTheTabAndOnlyNonEmptyPageStates) {
  make(500, {"Alpha", "Beta", "Gamma"}, true);
  Page* plain = add("Plain", false);
  // With the prefix "tab-" the key would have 92 characters.
  std::string longName(88, 'n');
  add(longName.c_str(), true);
  pane_->select(1);
  OldMessage saved;
  pane_->save(saved);
  EXPECT_EQ(std::string(saved.getString("tab-active").c_str()), "Beta");
  EXPECT_EQ(std::string(saved.getCompactMessage("tab-Gamma").getString("v").c_str()), "Gamma");
  EXPECT_EQ(saved.find("tab-Plain"), nullptr) << "a page without saved state";
  EXPECT_EQ(saved.size(), 4u) << "the active tab and three pages; the long name's page is left out";
  stdout_capture::begin();
  // The first save, outside the capture, made the report about the long name; repeating it must
  // print nothing.
  pane_->save(saved);
  std::string said = stdout_capture::end();
  EXPECT_EQ(said, "") << "reported once";

  pane_->select(0);
  // A copy, so that `saved` stays whole for the second load below.
  OldMessage stale = saved;
  stale.setString("tab-active", "Gone");
  stale.setCompactMessage("tab-Alpha", OldMessage());
  pane_->load(stale);
  EXPECT_EQ(pane_->getCurrentIndex(), 0) << "a tab that no longer exists selects nothing";
  EXPECT_TRUE(pages_[0]->loaded.empty()) << "an empty page state is not passed on";
  // The page saved its own name under "v" and gets that back.
  EXPECT_EQ(pages_[1]->loaded, (std::vector<string>{"Beta"}));
  EXPECT_TRUE(plain->loaded.empty());

  pane_->load(saved);
  EXPECT_EQ(pane_->getCurrentIndex(), 1);
  EXPECT_EQ(changes_, 0) << "loading fires nothing";
}

TEST_F(TabbedPaneTest, PreferredSizeAddsTheRowToTheLargestPage) {
  make(500, {"One", "Two"});
  pages_[0]->size = Point{200, 80};
  pages_[1]->size = Point{150, 120};
  int row = pane_->tabRects()[1].bottom;
  Point size = pane_->getPreferredSize(300, 200);
  // The largest width and the largest height are taken separately: 200 from the first page and 120
  // from the second, 4 added to both for the margins and the row on top of the height.
  EXPECT_EQ(size, (Point{204, 124 + row}));
  EXPECT_EQ(pages_[0]->hints.back(), (Point{296, 200 - row - 4})) << "the pages are offered the room inside";
  pane_->getPreferredSize(0x4000, -1);
  // These two hints are passed on as they are, without taking off margins or row.
  EXPECT_EQ(pages_[1]->hints.back(), (Point{0x4000, -1}));
}

TEST_F(TabbedPaneTest, TitledCardPanesShowABannerOnlyWithTitles) {
  cards_ = createTitledCardPane(frame_->window);
  cards_->getWindow()->setRect(nullptr, Rect(0, 0, 400, 300), 0);
  for (const char* name : {"a", "b"}) {
    pages_.push_back(new Page(name));
    pages_.back()->makeIn(cards_->getWindow(), false);
    // Empty titles: the pane keeps no room for a banner until a page has one.
    cards_->addPage("", pages_.back().get());
  }
  cards_->getWindow()->layout();
  EXPECT_EQ(cards_->getCurrentIndex(), 0);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
  EXPECT_EQ(pages_[0]->window->getRect(), Rect(0, 0, 400, 300)) << "no banner: the whole area";
  EXPECT_EQ(hl::pixel(cards_->getWindow()->getHandle(), 5, 5), GetSysColor(COLOR_BTNFACE));
  // From page 0 the first call reaches page 1 and the second has no effect.
  cards_->selectNext(true);
  cards_->selectNext(true);
  EXPECT_EQ(cards_->getCurrentIndex(), 1) << "never past the last page";
  EXPECT_EQ(GetFocus(), pages_[1]->window->getHandle());
  cards_->selectNext(false);
  cards_->selectNext(false);
  EXPECT_EQ(cards_->getCurrentIndex(), 0);
  EXPECT_EQ(cards_->getTabCount(), 2);
  // This pane offers the shared null dependee, so there is no change to listen for.
  EXPECT_EQ(cards_->changeEvent(), nullDependee());

  pages_.push_back(new Page("c"));
  pages_.back()->makeIn(cards_->getWindow(), false);
  cards_->addPage("Choose the devices", pages_.back().get());
  cards_->select(2);
  cards_->getWindow()->layout();
  int title = cards_->titleHeight();
  EXPECT_GT(title, 10);
  // The banner takes the top `title` pixels; unlike tab pages, the page has no margin at the
  // sides.
  EXPECT_EQ(pages_[2]->window->getRect(), Rect(0, title, 400, 300));
  cards_->getWindow()->update();
  EXPECT_EQ(hl::pixel(cards_->getWindow()->getHandle(), 3, 3), GetSysColor(COLOR_BTNSHADOW)) << "the banner";
  // An index out of range leaves no current page here, whereas the tabbed pane ignores it and
  // keeps its tab.
  cards_->select(9);
  EXPECT_EQ(cards_->getCurrentIndex(), -1);
}

}  // namespace
