// The panel tree over a stand-in owner: the buttons each leaf offers after a layout (root, empty,
// narrow, locked, without title bars), where the panels' windows go, button clicks and releases
// elsewhere, where the panels' windows go over layouts in one batch (resized, moved, in place,
// moved by someone else), divider drags (clamped, ignored on a split of no size, saved only for server
// elements), the title's object menu with a dismissed choice, tooltips and the structural queries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelBase.h"
#include "client/panel/PanelGeometry.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "common/mirror/ObjectEnum.h"
#include "gui/control/Menu.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/Tooltip.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace paneltreetest {

using namespace paneltree;

// A pane that counts its layouts: the content of a panel whose layouts a test follows.
class CountingPane final : public BorderPane {
 public:
  CountingPane() : BorderPane(0, 0) {}
  void layout() override {
    ++layouts;
    BorderPane::layout();
  }
  int layouts = 0;

 private:
  ~CountingPane() override = default;
};

// A panel with a title and a hidden set of the test's choosing.
class TreePanel final : public PanelBase {
 public:
  TreePanel(IBase* parent, std::string title, uint32_t hidden = 0x30)
      : PanelBase(parent), title_(std::move(title)), hidden_(hidden) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return title_.c_str(); }
  uint32_t getHiddenButtons() override { return hidden_; }
  void changeState() { fireStateChanged(); }

 private:
  ~TreePanel() override = default;
  std::string title_;
  uint32_t hidden_;
  int count_ = 0;
};

// The owner: records what the nodes ask of it.
class TreeOwner final : public IPanelTreeOwner {
 public:
  bool isLocked() override { return locked; }
  void redraw() override { ++redraws; }
  void saveElement(IPanel* panel, PanelElement* element) override {
    saved.push_back({panel, element->getId()});
  }
  void onButton(PanelLeaf* leaf, int button) override { buttons.push_back({leaf, button}); }
  void onShowRequest(ShowRequest* request) override {
    shown.push_back({request->object ? request->object->getId() : 0u, request->elementId});
  }
  IWindow* canvas() override { return window; }
  Session* session() override { return nullptr; }
  bool titleBars() override { return bars; }
  PanelNode* root() override { return top; }

  bool locked = false;
  bool bars = true;
  int redraws = 0;
  IWindow* window = nullptr;
  PanelNode* top = nullptr;
  std::vector<std::pair<IPanel*, uint32_t>> saved;
  std::vector<std::pair<PanelLeaf*, int>> buttons;
  std::vector<std::pair<uint32_t, uint32_t>> shown;
};

// Three collections the object menu offers.
ref_ptr<ObjectEnum> treeTestObjects;
IEnum* treeTestAllObjects(Session*) {
  return treeTestObjects.get();
}

class PanelTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    installToolkitServices();
    context_.emplace();
    frame_ = createTopWindow(nullptr, "tree", nullptr, 0, 0, true, Point(600, 400));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    owner_.window = frame_->getWindow();
    treeTestObjects = new ObjectEnum;
    for (uint32_t id : {4001u, 4002u, 4003u}) {
      ref_ptr<ObjectList> list = new ObjectList;
      list->setId(id);
      list->setName(("list " + std::to_string(id)).c_str());
      treeTestObjects->insert(list);
    }
    setAllObjectsFactory(&treeTestAllObjects);
  }
  void TearDown() override {
    setAllObjectsFactory(nullptr);
    if (popupPending())
      cancelPendingPopup(pendingPopupRequest());
    root_ = nullptr;
    treeTestObjects = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
    context_.reset();
  }

  // A leaf whose panel's content counts its layouts.
  ref_ptr<PanelLeaf> countedLeaf(char const* title, ref_ptr<CountingPane>& content) {
    ref_ptr<TreePanel> panel = new TreePanel(frame_, title);
    content = new CountingPane;
    if (!content->createIn(panel->pane()))
      return nullptr;
    panel->pane()->setCenter(static_cast<Pane*>(content.get()));
    return new PanelLeaf(&owner_, ref_ptr<IPanel>(panel.get()));
  }
  ref_ptr<PanelLeaf> leaf(char const* title, uint32_t hidden = 0x30) {
    ref_ptr<IPanel> panel = title ? new TreePanel(frame_, title, hidden) : nullptr;
    return new PanelLeaf(&owner_, panel);
  }
  ref_ptr<PanelSplit> split(PanelNode* first, PanelNode* second, uint32_t type = 0, uint32_t share = 50000) {
    ref_ptr<PanelSplit> s = new PanelSplit(&owner_);
    s->element()->split = true;
    s->element()->splitType = type;
    s->element()->splitShare = share;
    s->setFirst(first);
    s->setSecond(second);
    return s;
  }
  void setRoot(PanelNode* node) {
    root_ = node;
    owner_.top = node;
  }
  void place(Rect const& r = Rect(0, 0, 600, 400)) { root_->setRect(nullptr, r); }
  Rect windowRect(PanelLeaf* l) { return l->panelWindow() ? l->panelWindow()->getRect() : Rect(); }

  std::optional<BaseContext> context_;
  ref_ptr<TopWindow> frame_;
  TreeOwner owner_;
  ref_ptr<PanelNode> root_;
};

TEST_F(PanelTreeTest, EachLeafOffersTheButtonsItsPlaceAllows) {
  ref_ptr<PanelLeaf> a = leaf("devices");
  ref_ptr<PanelLeaf> b = leaf(nullptr);
  ref_ptr<PanelLeaf> c = leaf("hides everything", 0xff);
  ref_ptr<PanelLeaf> d = leaf("networks", 0);
  // Left: a above c; right: b (empty) beside a narrow d.
  ref_ptr<PanelSplit> left = split(a, c, 1, 50000);
  ref_ptr<PanelSplit> right = split(b, d, 0, 95000);
  setRoot(split(left, right, 0, 50000));
  place();
  struct Case {
    char const* name;
    PanelLeaf* leaf;
    uint32_t offered, shown;
    Rect rect;
  } cases[] = {
      {"default hidden set", a, 0xcf, 0xcf, {0, 0, 299, 199}},
      {"hides everything", c, 0, 0, {0, 202, 299, 400}},
      {"empty", b, 0xf0, 0xf0, {302, 0, 584, 400}},
      // 298 pixels at 95 %: the first child 282, the second 13 wide, so not 0, 1 or 4; its title
      // leaves room for "Close" only.
      {"narrow", d, 0xec, 0x80, {587, 0, 600, 400}},
  };
  for (auto const& k : cases) {
    EXPECT_EQ(k.leaf->lastRect(), k.rect) << k.name;
    EXPECT_EQ(k.leaf->offeredButtons(), k.offered) << k.name;
    EXPECT_EQ(k.leaf->shownButtons(), k.shown) << k.name;
  }
  EXPECT_TRUE(d->titleRect(d->lastRect()).isEmpty()) << "no room for the narrow leaf's title";
  // Each panel's window lies below its title, the leaf's full width.
  Rect title = a->titleRect(a->lastRect());
  EXPECT_GT(title.height(), 4);
  EXPECT_EQ(title.top, 0);
  EXPECT_EQ(title.left, 4);
  EXPECT_EQ(windowRect(a), Rect(0, title.bottom, 299, 199));
  EXPECT_EQ(windowRect(c), Rect(0, 202 + title.height(), 299, 400));

  // The root leaf never offers "Close" nor the gap before it.
  setRoot(a);
  place();
  EXPECT_EQ(a->shownButtons(), 0x0fu);
  setRoot(b);
  place();
  EXPECT_EQ(b->shownButtons(), 0x30u);
}

TEST_F(PanelTreeTest, WindowsFollowLayoutsInABatch) {
  ref_ptr<CountingPane> contents[4];
  ref_ptr<PanelLeaf> a = countedLeaf("devices", contents[0]);
  ref_ptr<PanelLeaf> b = countedLeaf("services", contents[1]);
  ref_ptr<PanelLeaf> c = countedLeaf("maps", contents[2]);
  ref_ptr<PanelLeaf> d = countedLeaf("notes", contents[3]);
  ASSERT_TRUE(a && b && c && d);
  setRoot(split(split(a, b, 1), split(c, d, 1), 0, 30000));
  PanelLeaf* leaves[] = {a.get(), b.get(), c.get(), d.get()};
  struct Step {
    char const* what;
    Rect canvas;
    // A window someone else moved before the layout.
    PanelLeaf* displaced;
  } steps[] = {
      {"first layout", {0, 0, 600, 400}, nullptr},
      {"some grow, some only move", {0, 0, 603, 402}, nullptr},
      {"the same again", {0, 0, 603, 402}, nullptr},
      {"all only move", {10, 5, 613, 407}, nullptr},
      {"one moved elsewhere, the same again", {10, 5, 613, 407}, b.get()},
      {"one moved elsewhere, all move", {0, 0, 603, 402}, c.get()},
      {"all shrink", {0, 0, 300, 200}, nullptr},
  };
  for (auto const& s : steps) {
    if (s.displaced)
      s.displaced->panelWindow()->setRect(nullptr, Rect(40, 40, 90, 70), 0);
    std::vector<int> before;
    for (auto const& content : contents)
      before.push_back(content->layouts);
    {
      ref_ptr<DeferredPositions> batch = createDeferredPositions();
      root_->setRect(batch, s.canvas);
    }
    for (size_t i = 0; i < 4; ++i) {
      PanelLeaf* l = leaves[i];
      Rect r = l->lastRect();
      int band = l->titleRect(r).height();
      EXPECT_GT(band, 4) << s.what << ", leaf " << i;
      EXPECT_EQ(windowRect(l), Rect(r.left, r.top + band, r.right, r.bottom)) << s.what << ", leaf " << i;
      // Moved, resized or left in place, every panel lays its children out again.
      EXPECT_GT(contents[i]->layouts, before[i]) << s.what << ", leaf " << i;
    }
  }
}

TEST_F(PanelTreeTest, LockedOwnersAndBareTitles) {
  ref_ptr<PanelLeaf> a = leaf("devices");
  ref_ptr<PanelLeaf> b = leaf("services");
  setRoot(split(a, b));
  place();
  Rect open = a->titleRect(a->lastRect());
  owner_.locked = true;
  place();
  Rect locked = a->titleRect(a->lastRect());
  EXPECT_EQ(a->shownButtons(), 0u);
  EXPECT_EQ(b->shownButtons(), 0u);
  EXPECT_EQ(open.width() - locked.width(), 16);
  // Nothing a locked tree is clicked with does anything.
  EXPECT_FALSE(root_->onMouseDown(Rect(0, 0, 600, 400), Point{300, 100}));
  EXPECT_FALSE(root_->onMouseDown(Rect(0, 0, 600, 400), Point{open.left + 2, 3}));
  EXPECT_FALSE(root_->onMouseUp(Rect(0, 0, 600, 400), Point{open.left + 2, 3}));
  EXPECT_FALSE(popupPending());

  // Without title bars the panel takes the whole leaf and no button is offered.
  owner_.locked = false;
  owner_.bars = false;
  place();
  EXPECT_EQ(windowRect(a), Rect(0, 0, 299, 400));
  EXPECT_EQ(a->shownButtons(), 0u);
}

TEST_F(PanelTreeTest, ButtonsActWhenReleasedWhereTheyWerePressed) {
  ref_ptr<PanelLeaf> a = leaf("devices", 0);
  ref_ptr<PanelLeaf> b = leaf("services", 0);
  setRoot(split(a, b));
  place();
  Rect all(0, 0, 600, 400);
  TitleLayout layout = b->titleLayout(b->lastRect());
  struct Case {
    int button;
    bool releasedOnIt;
  } cases[] = {{insertLeft, true}, {splitHorizontally, true}, {closeButton, true}, {insertBelow, false}};
  for (auto const& k : cases) {
    owner_.buttons.clear();
    Rect r = layout.buttons[k.button];
    ASSERT_FALSE(r.isEmpty()) << k.button;
    Point on{r.left + 3, r.top + 3};
    EXPECT_TRUE(root_->onMouseDown(all, on));
    EXPECT_EQ(b->pressedButton(), k.button);
    EXPECT_TRUE(owner_.window->hasCapture());
    Point up = k.releasedOnIt ? on : Point{r.left - 40, r.top + 3};
    EXPECT_TRUE(root_->onMouseUp(all, up));
    EXPECT_EQ(b->pressedButton(), -1);
    EXPECT_FALSE(owner_.window->hasCapture());
    if (k.releasedOnIt) {
      ASSERT_EQ(owner_.buttons.size(), 1u) << k.button;
      EXPECT_EQ(owner_.buttons[0].first, b.get());
      EXPECT_EQ(owner_.buttons[0].second, k.button);
    } else {
      EXPECT_TRUE(owner_.buttons.empty()) << k.button;
    }
  }
}

TEST_F(PanelTreeTest, DividerDrags) {
  ref_ptr<PanelLeaf> a = leaf("devices");
  ref_ptr<PanelLeaf> b = leaf("services");
  ref_ptr<PanelSplit> s = split(a, b);
  setRoot(s);
  place();
  Rect all(0, 0, 600, 400);
  EXPECT_EQ(root_->nodeAt(all, Point{300, 100}), nullptr) << "the divider is no leaf";
  EXPECT_EQ(root_->nodeAt(all, Point{100, 100}), a.get());
  EXPECT_EQ(root_->nodeAt(all, Point{400, 100}), b.get());

  struct Step {
    int x;
    uint32_t share;
    int redraws;
  } steps[] = {
      {400, 66666, 1},
      // Kept 5 pixels from either edge.
      {598, 99166, 2},
      {-30, 833, 3},
      // Another pixel with the same share: nothing.
      {-31, 833, 3},
  };
  ASSERT_TRUE(root_->onMouseDown(all, Point{300, 100}));
  EXPECT_TRUE(s->dragging());
  EXPECT_TRUE(owner_.window->hasCapture());
  for (auto const& step : steps) {
    root_->onMouseDrag(all, Point{step.x, 100});
    EXPECT_EQ(s->element()->splitShare, step.share) << step.x;
    EXPECT_EQ(owner_.redraws, step.redraws) << step.x;
  }
  // The pane lost its size meanwhile: there is no share to drag to.
  root_->onMouseDrag(Rect(0, 0, 0, 400), Point{100, 100});
  EXPECT_EQ(s->element()->splitShare, 833u);
  EXPECT_TRUE(root_->onMouseUp(all, Point{100, 100}));
  EXPECT_FALSE(s->dragging());
  EXPECT_FALSE(owner_.window->hasCapture());
  EXPECT_TRUE(owner_.saved.empty()) << "an element the server does not know is not sent";

  s->element()->setId(77);
  ASSERT_TRUE(root_->onMouseDown(all, Point{splitRects(all, 0, 833).divider.left + 1, 10}));
  root_->onMouseDrag(all, Point{300, 10});
  EXPECT_TRUE(root_->onMouseUp(all, Point{300, 10}));
  ASSERT_EQ(owner_.saved.size(), 1u);
  EXPECT_EQ(owner_.saved[0], std::make_pair(static_cast<IPanel*>(nullptr), 77u));
  EXPECT_EQ(s->element()->splitShare, 50000u);
}

TEST_F(PanelTreeTest, TheTitleOpensTheObjectMenu) {
  ref_ptr<PanelLeaf> a = leaf("devices");
  a->element()->setId(31);
  setRoot(a);
  place();
  Rect all(0, 0, 600, 400);
  Rect title = a->titleRect(all);
  Point on{title.left + 25, title.top + 3};
  EXPECT_TRUE(root_->onMouseDown(all, on));
  EXPECT_TRUE(a->titleHot());
  EXPECT_TRUE(root_->onMouseUp(all, on));
  EXPECT_FALSE(a->titleHot());
  ASSERT_TRUE(popupPending());
  // The capture the hover took over the title is gone before the menu shows.
  root_->onMouseHover(all, on);
  EXPECT_EQ(GetCapture(), frame_->getWindow()->getHandle());
  EXPECT_TRUE(root_->onMouseDown(all, on));
  EXPECT_TRUE(root_->onMouseUp(all, on));
  EXPECT_EQ(GetCapture(), nullptr);
  IMenu* menu = pendingPopupMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetMenuItemCount(menu->getHandle()), 3);

  // A dismissed menu shows nothing; a chosen object is shown in this leaf's element.
  MenuEvent dismissed(0, 0, 0);
  a->onMenuChoice(&dismissed);
  EXPECT_TRUE(owner_.shown.empty());
  MenuEvent unknown(4999, 0, 0);
  a->onMenuChoice(&unknown);
  EXPECT_TRUE(owner_.shown.empty());
  MenuEvent chosen(4002, 0, 0);
  a->onMenuChoice(&chosen);
  ASSERT_EQ(owner_.shown.size(), 1u);
  EXPECT_EQ(owner_.shown[0], std::make_pair(4002u, 31u));

  // A release away from the title, or without a press on it, shows no menu.
  cancelPendingPopup(pendingPopupRequest());
  EXPECT_TRUE(root_->onMouseDown(all, on));
  EXPECT_FALSE(root_->onMouseUp(all, Point{300, 300}));
  EXPECT_FALSE(root_->onMouseUp(all, on));
  EXPECT_FALSE(popupPending());
}

// A pixel of one of the program's bitmaps.
COLORREF bitmapPixel(uint32_t id, int x, int y) {
  HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return c;
}

TEST_F(PanelTreeTest, EachButtonShowsTheCommandItSends) {
  // Each title-bar button's picture shows its command: the part an insert adds in blue on its
  // side, a split's dividing line, the close cross (the first button showed the cross).
  COLORREF const blue = RGB(64, 128, 255), black = RGB(0, 0, 0);
  struct Case {
    int button;
    uint32_t image;
    POINT colored;  // where the picture has the colour
    POINT plain;    // where it has not
    COLORREF color;
  } const cases[] = {
      {insertLeft, 2030, {2, 5}, {8, 5}, blue},         {insertRight, 2031, {8, 5}, {2, 5}, blue},
      {insertAbove, 2032, {5, 2}, {5, 8}, blue},        {insertBelow, 2033, {5, 8}, {5, 2}, blue},
      {splitHorizontally, 2034, {5, 3}, {3, 5}, black}, {splitVertically, 2035, {3, 5}, {5, 3}, black},
      {closeButton, 2036, {5, 5}, {5, 2}, black},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(bitmapPixel(c.image, c.colored.x, c.colored.y), c.color);
    EXPECT_NE(bitmapPixel(c.image, c.plain.x, c.plain.y), c.color);
  }
  for (POINT p : {POINT{2, 2}, POINT{8, 8}, POINT{8, 2}, POINT{2, 8}})
    EXPECT_EQ(bitmapPixel(2036, p.x, p.y), black) << p.x << "," << p.y;
}

TEST_F(PanelTreeTest, TooltipsNameTheButtons) {
  ref_ptr<PanelLeaf> a = leaf("devices", 0);
  ref_ptr<PanelLeaf> b = leaf("services", 0);
  setRoot(split(a, b, 1));
  place();
  TitleLayout layout = b->titleLayout(b->lastRect());
  char const* texts[] = {"Insert On Left",    "Insert On Right",  "Insert Above", "Insert Below",
                         "Split Horizontaly", "Split Vertically", nullptr,        "Close"};
  for (int button = 0; button < buttonCount; ++button) {
    if (!texts[button])
      continue;
    Rect r = layout.buttons[button];
    ref_ptr<IWindow> tip = root_->getTooltip(Rect(0, 0, 600, 400), Point{r.left + 1, r.top + 1});
    ASSERT_TRUE(tip) << button;
    auto* shown = dynamic_cast<TooltipWindow*>(static_cast<Window*>(tip.get())->getHandler());
    ASSERT_TRUE(shown) << button;
    EXPECT_EQ(std::string(shown->getText().c_str()), texts[button]);
    tip->destroy();
  }
  EXPECT_FALSE(ref_ptr<IWindow>(root_->getTooltip(Rect(0, 0, 600, 400), Point{300, 300})));
}

TEST_F(PanelTreeTest, StructureQueries) {
  ref_ptr<PanelLeaf> a = leaf("devices");
  ref_ptr<PanelLeaf> b = leaf(nullptr);
  ref_ptr<PanelLeaf> c = leaf("services");
  ref_ptr<PanelSplit> inner = split(b, c, 1);
  ref_ptr<PanelSplit> outer = split(a, inner);
  setRoot(outer);
  a->element()->setId(10);
  a->element()->objID = 500;
  b->element()->setId(11);
  c->element()->setId(12);
  c->element()->objID = 500;
  inner->element()->setId(20);
  outer->element()->setId(21);

  EXPECT_EQ(root_->findElement(12), c.get());
  EXPECT_EQ(root_->findElement(20), inner.get());
  EXPECT_EQ(root_->findElement(99), nullptr);
  EXPECT_EQ(root_->parentOf(c), inner.get());
  EXPECT_EQ(root_->parentOf(inner), outer.get());
  EXPECT_EQ(root_->parentOf(outer), nullptr);
  EXPECT_EQ(root_->findPanel(c->panel()), c.get());
  EXPECT_EQ(root_->findPanel(nullptr), nullptr) << "the empty leaf shows no panel";
  std::vector<PanelLeaf*> expected = {a.get(), c.get()};
  vector<PanelLeaf*> found;
  root_->collectLeaves(500, found);
  EXPECT_EQ(std::vector<PanelLeaf*>(found.begin(), found.end()), expected);
  found.clear();
  root_->collectLeaves(BaseObject::noId, found);
  EXPECT_EQ(found.size(), 3u);

  EXPECT_EQ(inner->otherChild(b), c.get());
  EXPECT_EQ(inner->otherChild(a), nullptr);
  ref_ptr<PanelLeaf> d = leaf("networks");
  d->element()->setId(13);
  inner->replaceChild(b, d);
  EXPECT_EQ(inner->first(), d.get());
  EXPECT_EQ(inner->element()->firstID, 13u);
  inner->replaceChild(a, b);
  EXPECT_EQ(inner->first(), d.get()) << "not a child: nothing";
  EXPECT_EQ(inner->element()->secondID, BaseObject::noId) << "untouched";

  // A split adds its children along itself plus the divider.
  EXPECT_EQ(split(nullptr, nullptr, 1)->getPreferredSize(0, 0), (Point{0, 3}));
}

TEST_F(PanelTreeTest, APanelsStateChangeSavesItsElementOnceTheServerKnowsIt) {
  ref_ptr<TreePanel> panel = new TreePanel(frame_, "devices");
  ref_ptr<PanelLeaf> a = new PanelLeaf(&owner_, panel);
  setRoot(a);
  panel->changeState();
  EXPECT_TRUE(owner_.saved.empty());
  a->element()->setId(40);
  panel->changeState();
  ASSERT_EQ(owner_.saved.size(), 1u);
  EXPECT_EQ(owner_.saved[0], std::make_pair(static_cast<IPanel*>(panel.get()), 40u));
  // A panel the leaf let go of no longer reaches it.
  a->setPanel(nullptr);
  panel->changeState();
  EXPECT_EQ(owner_.saved.size(), 1u);
}

}  // namespace paneltreetest
