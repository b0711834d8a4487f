// The layout panes: where each puts its children for the edge cases that matter (spare width
// taken first come, rows running past a narrow pane, a child taking more than offered, the
// grid's cells and its unbounded width, the border's clamped sides, cards shown one at a time,
// the triple pane's places by creation), their preferred sizes, label columns, and a nested
// tree whose leaves are asked a bounded number of times per layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/CardPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/GridPane.h"
#include "gui/layout/TriplePane.h"
#include "gui/window/WindowClasses.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// A leaf whose preferred size is a function of the hints; it counts the questions.
class Leaf : public RefCountedAs<IWindowHandler> {
 public:
  explicit Leaf(std::function<Point(int, int)> answer) : answer_(std::move(answer)) {}
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  Point getPreferredSize(int w, int h) override {
    ++asked;
    return answer_(w, h);
  }
  ref_ptr<Window> window;
  int asked = 0;

 private:
  std::function<Point(int, int)> answer_;
};

// Minimum (minWidth, height); offered a width, takes all of it; unbounded at most.
std::function<Point(int, int)> greedy(int minWidth, int height) {
  return [=](int w, int) { return Point{w >= 1 && w < unboundedSize ? w : w == 0 ? minWidth : w, height}; };
}
// Always the same size.
std::function<Point(int, int)> fixed(int w, int h) {
  return [=](int, int) { return Point{w, h}; };
}
// (least) for a minimum query, (most) for a maximum query, the offered size clamped otherwise.
std::function<Point(int, int)> ranged(Point least, Point most) {
  return [=](int w, int h) {
    auto axis = [](int hint, int lo, int hi) { return hint <= 0 ? lo : hint >= unboundedSize ? hi : hint; };
    return Point{axis(w, least.x, most.x), axis(h, least.y, most.y)};
  };
}

// A label column of a given width, for ILabelAlign.
class AlignedLeaf : public Leaf, public ILabelAlign {
 public:
  explicit AlignedLeaf(int labelWidth) : Leaf(fixed(50, 20)), label(labelWidth) {}
  void* getInterface(uint32_t id) override {
    return id == ILabelAlign::id ? static_cast<ILabelAlign*>(this) : Leaf::getInterface(id);
  }
  int getLabelWidth() override { return label; }
  void setLabelWidth(int width) override { label = width; }
  int label;
};

class PaneLayoutTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    host_ = widget("host");
    ASSERT_TRUE(host_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    host_->window->setRect(nullptr, Rect(0, 0, 600, 400), 0);
  }

  Leaf* leaf(IBase* parent, std::function<Point(int, int)> answer) {
    leaves_.push_back(new Leaf(std::move(answer)));
    return adopt(leaves_.back().get(), parent);
  }
  template <class L>
  L* adopt(L* made, IBase* parent) {
    made->window = createCanvasWindow(parent, made, WS_CHILD | WS_VISIBLE, 0, false, false);
    return made;
  }
  // Sizes the pane's window; its layout runs.
  void place(Pane* pane, Rect const& r) { pane->getWindow()->setRect(nullptr, r, 0); }

  guitest::TestWidget* host_ = nullptr;
  std::vector<ref_ptr<Leaf>> leaves_;
};

Rect rectOf(Leaf* leaf) {
  return leaf->window->getRect();
}

TEST_F(PaneLayoutTest, FlowPaneGivesSpareWidthFirstComeAndNeverLessThanTheMinimum) {
  struct Case {
    const char* what;
    int width;
    bool greedyLeaves;
    Rect a, b, c;
  } cases[] = {
      {"the first takes all the spare width",
       100,
       true,
       {0, 10, 46, 20},
       {48, 10, 68, 20},
       {70, 10, 100, 20}},
      {"minimum takers leave it at the right end",
       100,
       false,
       {0, 10, 10, 20},
       {12, 10, 32, 20},
       {34, 10, 64, 20}},
      {"a narrow pane runs past its right edge",
       40,
       true,
       {0, 10, 10, 20},
       {12, 10, 32, 20},
       {34, 10, 64, 20}},
  };
  for (Case const& c : cases) {
    ref_ptr<FlowPane> pane = createFlowPane(host_->window, 2);
    ASSERT_TRUE(pane);
    Leaf* leaves[3];
    int minimum[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
      leaves[i] = leaf(pane, c.greedyLeaves ? greedy(minimum[i], 10) : fixed(minimum[i], 10));
      pane->add(leaves[i]->window);
    }
    place(pane, Rect(0, 0, c.width, 30));
    EXPECT_EQ(rectOf(leaves[0]), c.a) << c.what;
    EXPECT_EQ(rectOf(leaves[1]), c.b) << c.what;
    EXPECT_EQ(rectOf(leaves[2]), c.c) << c.what;
    pane->getWindow()->destroy();
  }
}

TEST_F(PaneLayoutTest, FlowPaneHoldsAChildThatTakesMoreThanOfferedAndSaysSoOnce) {
  ref_ptr<FlowPane> pane = createFlowPane(host_->window, 2);
  Leaf* wide = leaf(pane, [](int w, int) { return Point{w == 0 ? 10 : 500, 10}; });
  Leaf* next = leaf(pane, fixed(20, 10));
  pane->add(wide->window);
  pane->add(next->window);
  rearmFlowPaneOverflowReportForTesting();
  stdout_capture::begin();
  place(pane, Rect(0, 0, 100, 30));
  place(pane, Rect(0, 0, 90, 30));
  std::string said = stdout_capture::end();
  // Offered 10 + 68 at 100 wide, then 10 + 58: held there, the next one keeps its minimum.
  EXPECT_EQ(rectOf(wide), Rect(0, 10, 68, 20));
  EXPECT_EQ(rectOf(next), Rect(70, 10, 90, 20));
  std::size_t first = said.find("layout overflow");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("layout overflow", first + 1), std::string::npos) << "told once: " << said;
}

TEST_F(PaneLayoutTest, FlowPanePreferredSizes) {
  ref_ptr<FlowPane> pane = createFlowPane(host_->window, 2);
  EXPECT_EQ(pane->getPreferredSize(0, 0), (Point{0, 0})) << "empty";
  for (int w : {10, 20, 30})
    pane->add(leaf(pane, ranged(Point{w, 10}, Point{w * 3, 12}))->window);
  pane->setMargins(4, 1, 6, 3);
  struct Case {
    int w, h;
    Point want;
  } cases[] = {
      {0, 0, {4 + 64 + 6, 14}},
      {unboundedSize, unboundedSize, {4 + 180 + 4 + 6, 16}},
      // Concrete and wider than the minimum: the maximum row, at most the offer.
      {150, 0, {150, 14}},
      {500, 0, {194, 14}},
      {50, 0, {74, 14}},
  };
  for (auto const& c : cases)
    EXPECT_EQ(pane->getPreferredSize(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST_F(PaneLayoutTest, GridPaneFillsEqualCellsRowByRow) {
  ref_ptr<GridPane> grid = createGridPane(host_->window, 6, 6);
  grid->setColumns(2);
  std::vector<Leaf*> cells;
  for (int i = 0; i < 5; ++i)
    cells.push_back(leaf(grid, fixed(unboundedSize, unboundedSize)));
  place(grid, Rect(0, 0, 206, 90));
  Rect want[] = {{0, 0, 100, 26}, {106, 0, 206, 26}, {0, 32, 100, 58}, {106, 32, 206, 58}, {0, 64, 100, 90}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(rectOf(cells[std::size_t(i)]), want[i]) << "g" << i;
  EXPECT_GE(grid->getPreferredSize(unboundedSize, unboundedSize).x, unboundedSize);

  // Moving a cell to the front, a destroyed cell leaving, and fewer than one column as one.
  grid->insert(cells[4]->window, 0);
  cells[1]->window->destroy();
  grid->setColumns(0);
  place(grid, Rect(0, 0, 50, 42));
  EXPECT_EQ(rectOf(cells[4]), Rect(0, 0, 50, 6));
  EXPECT_EQ(rectOf(cells[0]), Rect(0, 12, 50, 18));
  EXPECT_EQ(rectOf(cells[3]), Rect(0, 36, 50, 42));
}

TEST_F(PaneLayoutTest, GridPanePreferredSizeSplitsTheOfferAmongTheCells) {
  ref_ptr<GridPane> grid = createGridPane(host_->window, 6, 4);
  EXPECT_EQ(grid->getPreferredSize(100, 100), (Point{0, 0}));
  grid->setColumns(2);
  for (int i = 0; i < 3; ++i)
    leaf(grid, ranged(Point{10, 5}, Point{80, 40}));
  EXPECT_EQ(grid->getPreferredSize(0, 0), (Point{26, 14}));
  // Offered 106 x 50: cells of 50 x 23.
  EXPECT_EQ(grid->getPreferredSize(106, 50), (Point{106, 50}));
}

TEST_F(PaneLayoutTest, BorderPaneSpansTopAndBottomAndFitsTheSidesBetween) {
  ref_ptr<BorderPane> border = createBorderPane(host_->window, 3, 2);
  border->setMargins(1, 2, 3, 4);
  Leaf* top = leaf(border, ranged(Point{20, 10}, Point{150, 30}));
  Leaf* bottom = leaf(border, ranged(Point{300, 8}, Point{400, 8}));
  border->setTop(top->window);
  border->setBottom(bottom->window);
  EXPECT_EQ(border->getPreferredSize(0, 0), border->getPreferredSize(unboundedSize, unboundedSize))
      << "without a centre the pane has one size";
  place(border, Rect(0, 0, 204, 100));
  // Inner rectangle (1, 2) to (201, 96): 200 wide.
  EXPECT_EQ(rectOf(top), Rect(1, 2, 151, 12)) << "at most its maximum width";
  EXPECT_EQ(rectOf(bottom), Rect(1, 88, 301, 96)) << "at least its minimum width";

  Leaf* left = leaf(border, ranged(Point{15, 5}, Point{40, 50}));
  Leaf* center = leaf(border, ranged(Point{5, 5}, Point{unboundedSize, unboundedSize}));
  border->setLeft(left->window);
  border->setCenter(center->window);
  place(border, Rect(0, 0, 204, 101));
  // Between the top (to 14 with its spacing) and the bottom (from 87 with its spacing).
  EXPECT_EQ(rectOf(left), Rect(1, 14, 16, 64)) << "minimum thickness, at most its maximum height";
  EXPECT_EQ(rectOf(center), Rect(19, 14, 201, 87));
  EXPECT_EQ(border->getLabelWidth(), 0) << "a centre without a label column";
}

TEST_F(PaneLayoutTest, LabelColumnsPassThroughBorderAndCardPanes) {
  ref_ptr<BorderPane> border = createBorderPane(host_->window, 0, 0);
  border->setMargins(7, 0, 0, 0);
  EXPECT_EQ(border->getLabelWidth(), 0);
  border->setLabelWidth(40);  // no centre: nothing happens
  ref_ptr<AlignedLeaf> aligned = adopt(new AlignedLeaf(30), border.get());
  border->setCenter(aligned->window);
  EXPECT_EQ(border->getLabelWidth(), 37);
  border->setLabelWidth(50);
  EXPECT_EQ(aligned->label, 43);
  border->setLabelWidth(3);
  EXPECT_EQ(aligned->label, 0);

  ref_ptr<CardPane> cards = createCardPane(host_->window);
  ref_ptr<AlignedLeaf> first = adopt(new AlignedLeaf(20), cards.get());
  ref_ptr<AlignedLeaf> second = adopt(new AlignedLeaf(60), cards.get());
  second->window->show(false);
  EXPECT_EQ(cards->getLabelWidth(), 20) << "hidden cards do not count";
  cards->setLabelWidth(25);
  EXPECT_EQ(first->label, 25);
  EXPECT_EQ(second->label, 25);
  for (auto const& a : {first, second, aligned})
    a->window->destroy();
}

TEST_F(PaneLayoutTest, CardPaneShowsOneCardAtATime) {
  ref_ptr<CardPane> cards = createCardPane(host_->window);
  EXPECT_EQ(cards->getPreferredSize(0, 0), (Point{0, 0}));
  Leaf* a = leaf(cards, fixed(30, 50));
  Leaf* b = leaf(cards, fixed(60, 20));
  EXPECT_EQ(cards->getPreferredSize(0, 0), (Point{60, 50}));
  place(cards, Rect(5, 5, 105, 85));
  EXPECT_FALSE(a->window->isVisible());
  EXPECT_FALSE(b->window->isVisible()) << "no card is current yet";
  cards->select(1);
  EXPECT_TRUE(b->window->isVisible());
  EXPECT_EQ(rectOf(b), Rect(0, 0, 100, 80));
  b->window->show(false);
  cards->select(1);
  EXPECT_FALSE(b->window->isVisible()) << "the shown index again does nothing";
  for (int index : {-1, 2}) {
    cards->select(0);
    cards->select(index);
    EXPECT_EQ(cards->getSelected(), -1);
    EXPECT_FALSE(a->window->isVisible());
    EXPECT_FALSE(b->window->isVisible());
  }
}

TEST_F(PaneLayoutTest, TriplePaneTakesThreePlacesByCreationAndFreesThem) {
  ref_ptr<TriplePane> triple = createTriplePane(host_->window, 4);
  Leaf* left = leaf(triple, greedy(10, 10));
  Leaf* middle = leaf(triple, fixed(20, 16));
  Leaf* right = leaf(triple, greedy(10, 12));
  Leaf* fourth = leaf(triple, fixed(5, 5));
  fourth->window->setRect(nullptr, Rect(1, 1, 6, 6), 0);
  place(triple, Rect(0, 0, 101, 20));
  // avail = 101 - 20 - 8 = 73: left 37, right 36.
  EXPECT_EQ(rectOf(left), Rect(0, 5, 37, 15));
  EXPECT_EQ(rectOf(middle), Rect(41, 2, 61, 18));
  EXPECT_EQ(rectOf(right), Rect(65, 4, 101, 16));
  EXPECT_EQ(rectOf(fourth), Rect(1, 1, 6, 6)) << "a fourth child is ignored";
  EXPECT_EQ(triple->getPreferredSize(0, 0), (Point{2 * 10 + 28, 16}));

  left->window->destroy();
  place(triple, Rect(0, 0, 121, 20));
  EXPECT_EQ(rectOf(middle), Rect(51, 2, 71, 18)) << "the right child alone still lays out";
  right->window->destroy();
  place(triple, Rect(0, 0, 81, 20));
  EXPECT_EQ(rectOf(middle), Rect(51, 2, 71, 18)) << "no side child: no layout";
}

TEST_F(PaneLayoutTest, ANestedTreeAsksEachLeafABoundedNumberOfTimesPerLayout) {
  // Six panes deep, alternating flows and borders, with leaves at every level.
  ref_ptr<FlowPane> outer = createFlowPane(host_->window, 1);
  IBase* parent = outer.get();
  FlowPane* flow = outer;
  std::vector<ref_ptr<FlowPane>> flows{outer};
  for (int depth = 1; depth < 6; ++depth) {
    for (int i = 0; i < 3; ++i)
      flow->add(leaf(parent, greedy(5, 8))->window);
    ref_ptr<FlowPane> inner = createFlowPane(parent, 1);
    flow->add(inner->getWindow());
    flows.push_back(inner);
    flow = inner;
    parent = inner.get();
  }
  for (int i = 0; i < 3; ++i)
    flow->add(leaf(parent, greedy(5, 8))->window);
  for (auto& l : leaves_)
    l->asked = 0;
  place(outer, Rect(0, 0, 500, 40));
  for (auto& l : leaves_)
    EXPECT_LE(l->asked, 6) << "a leaf is asked once per distinct question";
  // The row's minimum is 107 wide (levels of 3 leaves, a gap each, and the next level): the
  // first leaf takes the 393 spare pixels.
  EXPECT_EQ(rectOf(leaves_.front()), Rect(0, 16, 398, 24));
}

}  // namespace
