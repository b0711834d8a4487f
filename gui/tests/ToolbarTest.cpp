// The toolbar: item sizes, order and places, clicks through the mouse and the keyboard, Tab
// through its items between other controls, the item states as painted, pens that follow a
// system colour change, and setters that repaint only on a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "GuiBench.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/BitmapResource.h"
#include "gui/window/Focus.h"
#include "gui/window/Tooltip.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;
using guitest::FunctionListener;

// One click as the listener heard it, with the point in screen coordinates. The defaulted
// comparison lets whole vectors of clicks be checked with EXPECT_EQ.
struct Click {
  int id;
  Point point;
  bool operator==(Click const&) const = default;
};

// Keeps one toolbar in a popup dialog. Tests build it with make and add items; record then notes
// the clicks of an item in clicks_, and take hands them over and empties the list. Places come
// from itemRect, and colours are read back from the painted window through at().
class ToolbarTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    // Tab, Enter and Escape have to be taken as dialog keys before they are dispatched to the
    // focused window.
    loop_.addFilter(dialogKeyFilter);
    dialog_ = widget("dialog");
    dialog_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    dialog_->window->setRect(nullptr, Rect(10, 10, 430, 110), 0);
    arrow_ = loadIconFromBitmap(GetModuleHandleW(nullptr), 304);
  }
  // The window goes first, then the last reference to the bar, and both before the base class
  // tears down what they were built on.
  void TearDown() override {
    if (bar_ && bar_->getWindow())
      bar_->getWindow()->destroy();
    bar_ = nullptr;
    guitest::GuiTest::TearDown();
  }

  // The default place is 400 by 30, so with 2-pixel margins the items lie between 2 and 398 across
  // and 2 and 28 down. A second call replaces `bar_`, and TearDown destroys only the latest
  // window; the earlier one has to be destroyed before.
  Toolbar* make(bool vertical = false, Rect place = Rect(0, 0, 400, 30)) {
    bar_ = createToolbar(dialog_->window, vertical);
    bar_->getWindow()->setRect(nullptr, place, 0);
    return bar_;
  }
  // Records every click of the item.
  void record(int id) {
    // The item must have been added already: the event of an unknown id never fires, so such a
    // recording would stay silent.
    bar_->itemEvent(id)->addListener(new FunctionListener([this](IEvent* e) {
      auto* event = static_cast<ToolbarEvent*>(e);
      EXPECT_EQ(event->getToolbar(), bar_.get());
      clicks_.push_back(Click{event->getItemId(), event->getPoint()});
    }));
  }
  std::vector<Click> take() {
    std::vector<Click> out;
    // The swap leaves clicks_ empty, so a check sees the clicks since the previous take and no
    // older ones.
    out.swap(clicks_);
    return out;
  }
  // For a shown item only, as hidden and unknown ids have no place to take the centre of.
  Point center(int id) {
    Rect r = bar_->itemRect(id);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  COLORREF at(int x, int y) {
    // Paints what is pending first; otherwise the pixel could still show the state before the last
    // setter.
    bar_->getWindow()->update();
    return hl::pixel(bar_->getWindow()->getHandle(), x, y);
  }

  HandleManager loop_;
  guitest::TestWidget* dialog_ = nullptr;
  ref_ptr<Toolbar> bar_;
  ref_ptr<Icon> arrow_;
  std::vector<Click> clicks_;
};

TEST_F(ToolbarTest, ItemSizesFollowIconTextAndArrow) {
  ASSERT_TRUE(arrow_);
  // `extent` goes in, where 0 means that the item has none of its own; `width` and `length` are
  // the expected results. An icon with a 50-pixel text comes to 86, 36 more than the text. A
  // 20-pixel text would make 56 and is held at 60, while a text not yet measured stays at 8. An
  // arrow widens a bare icon from 24 to 32.
  struct Case {
    const char* what;
    bool icon;
    const char* text;
    int textWidth;
    bool dropDown;
    bool visible;
    int extent;
    int width;
    int length;
  } cases[] = {
      {"icon and a 20-pixel text", true, "t", 20, false, true, 0, 60, 24},
      {"icon and a 50-pixel text", true, "t", 50, false, true, 0, 86, 24},
      {"50-pixel text and an arrow, no icon", false, "t", 50, true, true, 0, 80, 24},
      {"icon only", true, "", 0, false, true, 0, 24, 24},
      {"icon and an arrow", true, "", 0, true, true, 0, 32, 24},
      {"text not yet measured", false, "t", 0, false, true, 0, 8, 24},
      {"spacer", false, "", 0, false, true, 0, 4, 4},
      {"invisible", true, "t", 50, false, false, 0, 0, 0},
      {"own extent", true, "", 0, false, true, 30, 24, 30},
  };
  for (Case const& c : cases) {
    // Filled in by hand, with no toolbar or window. Setting the text width directly keeps the
    // expected numbers independent of the font.
    ToolbarItem item;
    item.icon = c.icon ? arrow_.get() : nullptr;
    item.text = c.text;
    item.textWidth = c.textWidth;
    item.dropDown = c.dropDown;
    item.visible = c.visible;
    item.extent = c.extent;
    EXPECT_EQ(Toolbar::itemWidth(item), c.width) << c.what;
    EXPECT_EQ(Toolbar::itemExtent(item), c.length) << c.what;
  }
}

// Each setter repaints on a change only: an unknown id or the value the item holds paints
// nothing; a new text or arrow is measured again.
TEST_F(ToolbarTest, SettersRepaintOnlyWhatChanged) {
  make();
  bar_->addItem(10, "Ten", nullptr, nullptr, "");
  HWND hwnd = bar_->getWindow()->getHandle();
  // Tells whether any part of the window waits for painting, then paints it. The update empties
  // the region, so the next call reports what happened after this one.
  auto repainted = [hwnd] {
    bool pending = GetUpdateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return pending;
  };
  // Clears what creating the bar and adding the item left to paint; the result is of no interest.
  repainted();
  // The rows build on one another: "disabled again" repaints nothing because the row before has
  // already disabled the item. Moving a row changes what the later ones should expect.
  struct Case {
    const char* what;
    std::function<void(Toolbar*)> set;
    bool repaints;
  } const cases[] = {
      {"unknown id", [](Toolbar* t) { t->setItemEnabled(99, false); }, false},
      {"unknown id's text", [](Toolbar* t) { t->setItemText(99, "x"); }, false},
      {"disabled", [](Toolbar* t) { t->setItemEnabled(10, false); }, true},
      {"disabled again", [](Toolbar* t) { t->setItemEnabled(10, false); }, false},
      {"checked", [](Toolbar* t) { t->setItemChecked(10, true); }, true},
      {"checked again", [](Toolbar* t) { t->setItemChecked(10, true); }, false},
      {"hidden", [](Toolbar* t) { t->setItemVisible(10, false); }, true},
      {"hidden again", [](Toolbar* t) { t->setItemVisible(10, false); }, false},
      {"shown", [](Toolbar* t) { t->setItemVisible(10, true); }, true},
      {"same text", [](Toolbar* t) { t->setItemText(10, "Ten"); }, false},
      {"longer text", [](Toolbar* t) { t->setItemText(10, "Ten and more"); }, true},
      {"arrow", [](Toolbar* t) { t->setItemDropDown(10, true); }, true},
      {"arrow again", [](Toolbar* t) { t->setItemDropDown(10, true); }, false},
  };
  // The width with the first text, before the longer text and the arrow are set.
  int width = bar_->itemRect(10).width();
  for (Case const& c : cases) {
    c.set(bar_);
    EXPECT_EQ(repainted(), c.repaints) << c.what;
  }
  EXPECT_GT(bar_->itemRect(10).width(), width + 20) << "the longer text and the arrow were measured";
}

TEST_F(ToolbarTest, GroupsKeepIdOrderAndPackFromBothEnds) {
  make();
  for (int id : {30, 10, 20})
    bar_->addItem(id, "item " + string(std::to_string(id).c_str()), nullptr, nullptr, "");
  // Added in reverse: the trailing group goes by id as well, so 1 stands before 2 whatever the
  // order of adding.
  bar_->addTrailingItem(2, "Cancel", nullptr, nullptr, "");
  bar_->addTrailingItem(1, "Ok", nullptr, nullptr, "");
  bar_->addIconItem(15, "tip", arrow_, nullptr);
  // Id 15 falls between 10 and 20, where a hidden item that still took room would push 20 to the
  // right.
  bar_->setItemVisible(15, false);

  Rect r10 = bar_->itemRect(10), r20 = bar_->itemRect(20), r30 = bar_->itemRect(30);
  EXPECT_EQ(r10.left, 2) << "after the left margin";
  EXPECT_EQ(r20.left, r10.right + 2) << "10, 20, 30 in id order, 2 pixels apart; the hidden 15 takes no room";
  EXPECT_EQ(r30.left, r20.right + 2);
  EXPECT_EQ(r10.top, 2);
  EXPECT_EQ(r10.bottom, 28) << "as tall as the inner rectangle";
  Rect ok = bar_->itemRect(1), cancel = bar_->itemRect(2);
  // The bar is 400 wide, less the right margin of 2.
  EXPECT_EQ(cancel.right, 398) << "the last trailing item is outermost";
  EXPECT_EQ(ok.right, cancel.left - 2);
  EXPECT_EQ(ok.width(), 60) << "a short text item is 60 wide";
  EXPECT_EQ(bar_->itemRect(15), Rect()) << "a hidden item has no place";
  EXPECT_EQ(bar_->itemRect(99), Rect());

  // Rectangles are half open: `right` is already outside the item, and `left` still belongs to it,
  // as the check at r20.left shows.
  EXPECT_EQ(bar_->itemIdAt(Point{r10.right, 10}), -1) << "the gap after an item";
  EXPECT_EQ(bar_->itemIdAt(Point{r30.right + 20, 10}), -1) << "between the groups";
  EXPECT_EQ(bar_->itemIdAt(Point{r10.left + 1, 1}), -1) << "in the margin";
  EXPECT_EQ(bar_->itemIdAt(Point{r20.left, 10}), 20);
  // The last pixel inside on both axes, as the item ends at 28.
  EXPECT_EQ(bar_->itemIdAt(Point{ok.right - 1, 27}), 1);

  // Horizontal: the widths and gaps summed with the margins, at least the hint; the tallest
  // item and the margins, at most the height hint (24 plus the margins at least).
  int sum = r10.width() + r20.width() + r30.width() + ok.width() + cancel.width();
  // Six items, counting the hidden one with a width of 0, have five gaps of 2, which is 6 * 2 - 2
  // = 10. The margins add 4, and the height is 24 plus 4.
  EXPECT_EQ(bar_->getPreferredSize(0, 0), (Point{sum + 6 * 2 - 2 + 4, 28}))
      << "the hidden item still adds its gap";
  // With -1 as the hint the width answered is 0x4000, while the height still comes from the items.
  EXPECT_EQ(bar_->getPreferredSize(-1, -1), (Point{0x4000, 28}));
  // A larger width hint is taken over whole. The height hint of 10 is too small and gives way to
  // 28.
  EXPECT_EQ(bar_->getPreferredSize(1000, 10), (Point{1000, 28}));
  // The tallest item now asks for 40, or 44 with the margins: a hint of 35 cuts this down, and a
  // hint of -1 lets it through.
  bar_->setItemExtent(20, 40);
  EXPECT_EQ(bar_->getPreferredSize(1000, 35), (Point{1000, 35}));
  EXPECT_EQ(bar_->getPreferredSize(1000, -1), (Point{1000, 44}));

  // The items after a removed one close up, so 30 follows 10 directly.
  bar_->removeItem(20);
  EXPECT_EQ(bar_->itemRect(30).left, r10.right + 2);
  bar_->removeItem(1);
  EXPECT_EQ(bar_->itemRect(2).right, 398);
  // Removing an unknown id is allowed and does nothing.
  bar_->removeItem(77);
}

TEST_F(ToolbarTest, VerticalBarsStackItemsAndShareTheWidestText) {
  make(true, Rect(0, 0, 120, 300));
  bar_->addItem(1, "A", nullptr, nullptr, "");
  bar_->addItem(2, "A much longer text", nullptr, nullptr, "");
  bar_->addSpacer(3);
  bar_->addTrailingItem(4, "End", nullptr, nullptr, "");
  Rect a = bar_->itemRect(1), b = bar_->itemRect(2), spacer = bar_->itemRect(3), end = bar_->itemRect(4);
  // Items fill the 120-pixel width less the margins and are 24 high; the second one starts at 26 +
  // 2 = 28.
  EXPECT_EQ(a, Rect(2, 2, 118, 26));
  EXPECT_EQ(b, Rect(2, 28, 118, 52));
  EXPECT_EQ(spacer.height(), 4);
  // The trailing group is packed against the far end, here the bottom: 300 less the margin.
  EXPECT_EQ(end.bottom, 298);
  // Asked twice, because the first call may have to measure the texts and must not change the
  // later answer.
  Point wide = bar_->getPreferredSize(0, 0);
  Point small = bar_->getPreferredSize(0, 0);
  EXPECT_EQ(wide, small);
  // Four items of 24, 24, 4 and 24, three gaps of 2 and the margins of 4 make 86.
  EXPECT_EQ(wide.y, 24 + 24 + 4 + 24 + 3 * 2 + 4);
  EXPECT_GT(wide.x, 60) << "every item as wide as the longest text";
}

TEST_F(ToolbarTest, MouseClicksFireOnReleaseOverThePressedItemOnly) {
  make();
  bar_->addItem(10, "One", nullptr, nullptr, "");
  bar_->addItem(20, "Two", nullptr, nullptr, "");
  bar_->addItem(30, "Off", nullptr, nullptr, "");
  bar_->addSpacer(40);
  bar_->setItemEnabled(30, false);
  // The disabled item and the spacer are recorded too, so that a click wrongly fired by them would
  // be noticed.
  for (int id : {10, 20, 30, 40})
    record(id);
  IWindow* w = bar_->getWindow();
  Rect r20 = bar_->itemRect(20);

  // The press takes the capture and the release must give it up, even though no item is clicked.
  guitest::pressAndRelease(loop_, w, center(10), center(20));
  EXPECT_TRUE(take().empty()) << "released over another item";
  EXPECT_FALSE(w->hasCapture());

  guitest::pressAndRelease(loop_, w, center(20), center(20));
  EXPECT_EQ(take(), (std::vector<Click>{{20, w->clientToScreen(Point{r20.left, r20.bottom})}}))
      << "the point below the item's left edge";

  bar_->setItemDropDown(20, true);
  // Read again, since the arrow can make the item wider.
  r20 = bar_->itemRect(20);
  // A release point 101 pixels into the item if it is that wide, otherwise the item's last pixel.
  Point far{r20.left + 101 < r20.right ? r20.left + 101 : r20.right - 1, 10};
  guitest::pressAndRelease(loop_, w, center(20), far);
  std::vector<Click> got = take();
  ASSERT_EQ(got.size(), 1u);
  // Up to 100 pixels from the left edge the event gives the bottom-left corner. Beyond that the
  // point follows the mouse, 20 pixels to its left: a release 101 pixels in gives a point 81
  // pixels in.
  Point want = far.x > r20.left + 100 ? Point{far.x - 20, r20.bottom} : Point{r20.left, r20.bottom};
  EXPECT_EQ(got[0].point, w->clientToScreen(want));

  guitest::pressAndRelease(loop_, w, center(30), center(30));
  guitest::pressAndRelease(loop_, w, center(40), center(40));
  EXPECT_TRUE(take().empty()) << "disabled items and spacers are not pressed";
  EXPECT_FALSE(w->hasCapture());

  // A click made by the program obeys the same rule as the mouse: a disabled or unknown item does
  // nothing.
  bar_->click(30);
  bar_->click(99);
  EXPECT_TRUE(take().empty());
  bar_->click(10);
  // Without a mouse position the point is again the item's bottom-left corner; 28 is the item's
  // lower edge.
  EXPECT_EQ(take(), (std::vector<Click>{{10, w->clientToScreen(Point{bar_->itemRect(10).left, 28})}}));
}

TEST_F(ToolbarTest, ItemEventOfAnUnknownIdNeverFires) {
  make();
  // An unknown id yields a usable object rather than null, so callers may add listeners without
  // checking.
  IDependee* none = bar_->itemEvent(5);
  ASSERT_NE(none, nullptr);
  int heard = 0;
  ref_ptr<EventListener> listener = new FunctionListener([&](IEvent*) { ++heard; });
  none->addListener(listener);
  // Adding the item afterwards does not connect the listener to it; itemEvent would have to be
  // asked again.
  bar_->addItem(5, "Now", nullptr, nullptr, "");
  bar_->click(5);
  // The listener refers to the local `heard`, so it is taken off before that goes out of scope.
  none->removeListener(listener);
  EXPECT_EQ(heard, 0);
}

TEST_F(ToolbarTest, TabWalksTheItemsBetweenOtherControlsAndEnterClicksTheFocusedOne) {
  // Tab follows the order in which the child windows were created: this one, then the bar, then
  // `after`.
  guitest::TestWidget* before = widget("before");
  before->createCanvas(dialog_->window, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  make();
  guitest::TestWidget* after = widget("after");
  after->createCanvas(dialog_->window, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  bar_->addSpacer(5);
  bar_->addItem(10, "One", nullptr, nullptr, "");
  bar_->addItem(20, "Off", nullptr, nullptr, "");
  // The spacer 5 and the disabled 20 are there to be skipped.
  bar_->setItemEnabled(20, false);
  bar_->addItem(30, "Three", nullptr, nullptr, "");
  bar_->addTrailingItem(1, "Ok", nullptr, nullptr, "");
  bar_->addTrailingItem(2, "Cancel", nullptr, nullptr, "");
  bar_->setDefaultItem(1);
  bar_->setCancelItem(2);
  for (int id : {1, 2, 10, 30})
    record(id);
  HWND barWindow = bar_->getWindow()->getHandle();

  before->window->setFocus();
  // The expected focus after one Tab, where item -1 means that the bar has no focused item. Going
  // forward the leading group comes before the trailing one; coming back with Shift the bar is
  // entered at its last item.
  struct Step {
    bool shift;
    HWND window;
    int item;
  } steps[] = {
      {false, barWindow, 10},     {false, barWindow, 30},     {false, barWindow, 1}, {false, barWindow, 2},
      {false, after->hwnd(), -1}, {true, barWindow, 2},       {true, barWindow, 1},  {true, barWindow, 30},
      {true, barWindow, 10},      {true, before->hwnd(), -1},
  };
  for (Step const& s : steps) {
    guitest::pressKey(loop_, VK_TAB, s.shift);
    EXPECT_EQ(GetFocus(), s.window) << (s.shift ? "Shift+Tab to " : "Tab to ") << s.item;
    EXPECT_EQ(bar_->getFocusedId(), s.item) << (s.shift ? "Shift+Tab to " : "Tab to ") << s.item;
  }
  EXPECT_TRUE(take().empty()) << "moving the focus clicks nothing";

  // The walk ended on `before`, so the focus is outside the bar here.
  guitest::pressKey(loop_, VK_RETURN);
  EXPECT_EQ(take().size(), 1u) << "Enter elsewhere presses the default item";
  // Two Tabs from `before`: to item 10, then past the disabled 20 to item 30.
  guitest::pressKey(loop_, VK_TAB);
  guitest::pressKey(loop_, VK_TAB);
  ASSERT_EQ(bar_->getFocusedId(), 30);
  guitest::pressKey(loop_, VK_RETURN);
  guitest::pressKey(loop_, VK_SPACE);
  std::vector<Click> got = take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 30) << "Enter on a focused item clicks it, not the default item";
  EXPECT_EQ(got[1].id, 30);
  // Item 30 still has the focus, yet Escape goes to the cancel item.
  guitest::pressKey(loop_, VK_ESCAPE);
  got = take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 2);
}

TEST_F(ToolbarTest, ItemStatesPaintTheirFramesAndPensFollowColourChanges) {
  make();
  bar_->addItem(10, "Plain", nullptr, nullptr, "");
  bar_->addItem(20, "Default", nullptr, nullptr, "");
  bar_->addItem(30, "Checked", nullptr, nullptr, "");
  bar_->setDefaultItem(20);
  bar_->setItemChecked(30, true);
  Rect plain = bar_->itemRect(10), fallback = bar_->itemRect(20), checked = bar_->itemRect(30);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Probed 10 pixels below the top, on the straight part of the left edge and away from the
  // corners.
  EXPECT_EQ(at(fallback.left, fallback.top + 10), RGB(0, 0, 0)) << "state 3: a black frame";
  EXPECT_NE(at(plain.left, plain.top + 10), RGB(0, 0, 0)) << "state 0: the etched edge only";
  EXPECT_NE(at(plain.left + 1, plain.top + 10), face) << "state 0: the etched edge's inner line";
  EXPECT_EQ(at(checked.left + 1, checked.top + 10), face) << "state 2: a sunken outer edge only";
  EXPECT_EQ(at(plain.left + 3, plain.top + 2), Color(COLOR_BTNFACE).scaled(105).colorRef()) << "light bevel";
  EXPECT_EQ(at(plain.left + 3, plain.bottom - 3), Color(COLOR_BTNFACE).scaled(95).colorRef()) << "dark bevel";

  int index = COLOR_BTNFACE;
  COLORREF changed = RGB(100, 150, 200);
  ASSERT_TRUE(SetSysColors(1, &index, &changed));
  // Lets the bar hear of the colour change. Pens made from the old face colour would fail the two
  // checks that follow.
  platform::pumpUntilIdle();
  EXPECT_EQ(at(plain.left + 3, plain.top + 2), Color::fromColorRef(changed).scaled(105).colorRef());
  EXPECT_EQ(at(plain.left + 3, plain.bottom - 3), Color::fromColorRef(changed).scaled(95).colorRef());
  // System colours do not belong to the bar, so the old face colour is put back before other tests
  // read it.
  ASSERT_TRUE(SetSysColors(1, &index, &face));
  platform::pumpUntilIdle();

  // A vertical bar's items are framed with the shadow pen.
  bar_->getWindow()->destroy();
  // Replaces `bar_`, whose window had to be destroyed first because TearDown would no longer reach
  // it.
  make(true, Rect(0, 0, 120, 200));
  bar_->addItem(10, "Plain", nullptr, nullptr, "");
  Rect r = bar_->itemRect(10);
  EXPECT_EQ(at(r.left, r.top + 10), Color(COLOR_BTNSHADOW).scaled(75).colorRef()) << "state 1";
}

TEST_F(ToolbarTest, TooltipsComeFromTheItemUnderThePoint) {
  make();
  bar_->addIconItem(10, "Open the file", arrow_, nullptr);
  bar_->addItem(20, "No tip", nullptr, nullptr, "");
  ref_ptr<IWindow> tip = bar_->getTooltip(Point{bar_->itemRect(10).left + 2, 10});
  ASSERT_TRUE(tip);
  // The tooltip keeps its text to itself: it is sized by it.
  ref_ptr<IWindow> same = createTooltipWindow("Open the file");
  EXPECT_EQ(tip->getPreferredSize(-1, -1), same->getPreferredSize(-1, -1));
  // Both tooltip windows belong to the test, which destroys them itself and then drops its
  // reference to the first.
  tip->destroy();
  same->destroy();
  tip = nullptr;
  // An item with an empty tip gives no window at all, and neither does the bare part of the bar at
  // x = 390.
  EXPECT_EQ(bar_->getTooltip(Point{bar_->itemRect(20).left + 2, 10}), nullptr);
  EXPECT_EQ(bar_->getTooltip(Point{390, 10}), nullptr);
}

}  // namespace
