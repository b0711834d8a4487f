// Group boxes, titled panes and icon buttons: the header widget that follows the child, height
// hints passed on reduced or not, label columns through the frames, and header and icon buttons
// as sequences of mouse input.
#include <gtest/gtest.h>

#include <vector>

#include "ControlBench.h"
#include "gui/control/CheckBox.h"
#include "gui/control/GroupBox.h"
#include "gui/control/IconButtons.h"
#include "gui/control/SenderEvent.h"
#include "gui/control/TitledPane.h"
#include "gui/window/WindowClasses.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

// A child that answers a fixed size, records the hints it is asked with, and keeps a label
// column of its own.
class HintChild : public Control, public ILabelAlign {
 public:
  HintChild(IBase* parent, Point size) : size_(size) {
    // The window is made inside the constructor, so a parent that adopts its first inner window
    // has its child as soon as the object exists.
    window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  }
  void* getInterface(uint32_t id) override {
    if (id == ILabelAlign::id)
      return static_cast<ILabelAlign*>(this);
    return Control::getInterface(id);
  }
  Point getPreferredSize(int widthHint, int heightHint) override {
    // Logs the hints before answering the fixed size, so a test can see what the frame passed
    // down, whatever the frame itself then answers.
    hints.push_back(Point{widthHint, heightHint});
    return size_;
  }
  int getLabelWidth() override { return labelWidth; }
  void setLabelWidth(int width) override { labelWidth = width; }
  std::vector<Point> hints;
  int labelWidth = 40;

 private:
  Point size_;
};

class ButtonEvents : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    // A header button is logged by its index and any other sender event as 100, a number no button
    // index in these tests comes near.
    if (auto* button = dynamic_cast<GroupBoxButtonEvent*>(event))
      seen.push_back(button->index);
    else if (dynamic_cast<SenderEvent*>(event))
      seen.push_back(100);
  }
  std::vector<int> seen;
};

Point middle(Rect const& r) {
  return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class FrameControlsTest : public ControlTest {
 protected:
  Point headerOf(char const* title) {
    ref_ptr<DC> dc = createMeasureDC(frame->window);
    TEXTMETRICW metrics{};
    dc->getTextMetrics(&metrics);
    // The title is measured with a space on either side and 8 more in width. The line is at least
    // 12 high, even with a smaller font.
    return Point{dc->getTextExtent(string(" ") + title + " ").x + 8, std::max(int(metrics.tmHeight), 12)};
  }
  void pressAt(IWindow* window, Point p) {
    // Points are given in the window's client coordinates, while the injected mouse works in
    // screen coordinates.
    Point s = window->clientToScreen(p);
    hl::moveMouse(s.x, s.y);
    hl::mouseButton(0, true);
    settle();
  }
  void releaseAt(IWindow* window, Point p) {
    Point s = window->clientToScreen(p);
    // The mouse moves while the button is still down, so releasing at another point than the press
    // acts as a drag off the target.
    hl::moveMouse(s.x, s.y);
    hl::mouseButton(0, false);
    settle();
  }
};

TEST_F(FrameControlsTest, TheHeaderWidgetFollowsTheChildAndTheBoxThenMeasuresAsItsTitle) {
  ref_ptr<GroupBox> box = createGroupBox(frame->window, "Polling");
  ref_ptr<HintChild> child = new HintChild(box.get(), Point{120, 80});
  ref_ptr<CheckBox> toggle = createCheckBox(box.get(), "");
  box->setChild(child.get());
  box->setHeaderWidget(toggle.get());
  place(box->getWindow(), Rect(10, 10, 210, 160));
  Point header = headerOf("Polling");
  int widgetHeight = 13;
  // The header line grows to the widget's 13 if the font is lower than that, and the widget is
  // centred in it.
  int headerHeight = std::max(header.y, widgetHeight);
  EXPECT_TRUE(toggle->getWindow()->hasVisibleStyle());
  EXPECT_EQ(toggle->getWindow()->getRect(),
            Rect(8, (headerHeight - 13) / 2, 21, (headerHeight - 13) / 2 + 13));
  // The box is 200 by 150. The child gets the full width and lies between 6 below the header line
  // and 5 above the bottom.
  EXPECT_EQ(child->getWindow()->getRect(), Rect(0, headerHeight + 6, 200, 150 - 5));
  EXPECT_EQ(box->getPreferredSize(0, 0), (Point{std::max(120, header.x + 16), 80 + 6 + 5 + headerHeight}));

  child->getWindow()->show(false);
  // The layout is run by hand, so the checks below do not depend on hiding the child alone causing
  // one.
  box->layout();
  EXPECT_FALSE(toggle->getWindow()->hasVisibleStyle());
  // With the child hidden the box asks for its title line only: 8 is added to the width instead of
  // 16, and the 6 and 5 around the child are dropped.
  EXPECT_EQ(box->getPreferredSize(0, 0), (Point{header.x + 8, header.y}));
  // Given hints, the hidden case answers the width as it is and the height less the header and the
  // 11 around the child.
  EXPECT_EQ(box->getPreferredSize(300, 50), (Point{300, 50 - (6 + 5 + header.y)}));
}

TEST_F(FrameControlsTest, HeightHintsReachTheChildReducedOnlyWhenBounded) {
  ref_ptr<GroupBox> box = createGroupBox(frame->window, "Limits");
  ref_ptr<HintChild> child = new HintChild(box.get(), Point{50, 30});
  box->setChild(child.get());
  ref_ptr<TitledPane> pane = createTitledPane(frame->window, "Notes");
  // No setChild call follows: the pane takes this window as its child by itself, while the group
  // box above is told.
  ref_ptr<HintChild> inner = new HintChild(pane.get(), Point{50, 30});
  // What the box takes from a height hint: 6 above the child, 5 below it and the title line. The
  // pane takes only its title line.
  int boxOverhead = 6 + 5 + headerOf("Limits").y;
  int paneOverhead = headerOf("Notes").y;
  // Zero, negative hints and those from 16384 up pass through unchanged, since they ask a question
  // instead of offering room. With a 12 high title, 200 becomes 177 for the box's child and 188
  // for the pane's. A hint of 5 is less than either overhead and stops at 0, not below.
  struct Case {
    int hint;
    int box;   // what the group box's child is asked
    int pane;  // what the titled pane's child is asked
  } const cases[] = {
      {0, 0, 0}, {16384, 16384, 16384}, {20000, 20000, 20000}, {200, 200 - boxOverhead, 200 - paneOverhead},
      {5, 0, 0}, {-1, -1, -1},
  };
  for (Case const& c : cases) {
    child->hints.clear();
    inner->hints.clear();
    box->getPreferredSize(77, c.hint);
    pane->getPreferredSize(77, c.hint);
    // back() on an empty vector is undefined, so the test has to stop here if the child was not
    // asked.
    ASSERT_FALSE(child->hints.empty());
    ASSERT_FALSE(inner->hints.empty()) << "the first window made inside becomes the pane's child";
    EXPECT_EQ(child->hints.back(), (Point{77, c.box})) << "hint " << c.hint;
    EXPECT_EQ(inner->hints.back(), (Point{77, c.pane})) << "hint " << c.hint;
  }
}

TEST_F(FrameControlsTest, LabelColumnsPassThroughTheFrames) {
  ref_ptr<GroupBox> box = createGroupBox(frame->window, "Group");
  EXPECT_EQ(labelAlignOf(box.get()), nullptr) << "no child, no label column";
  EXPECT_EQ(box->getLabelWidth(), 0);
  ref_ptr<HintChild> child = new HintChild(box.get(), Point{50, 30});
  box->setChild(child.get());
  ASSERT_TRUE(labelAlignOf(box.get()));
  // The box adds its left margin of 6 and 2 more to the child's own 40, so a form outside sees the
  // column measured from the box's edge.
  EXPECT_EQ(box->getLabelWidth(), 40 + 6 + 2);
  box->setLabelWidth(70);
  // The way back takes the same 8 off: 70 - 8 = 62. Below, 3 - 8 would be negative, so the child
  // is given 0.
  EXPECT_EQ(child->labelWidth, 62);
  box->setLabelWidth(3);
  EXPECT_EQ(child->labelWidth, 0);
  box->setMargins(20, 6, 5, 5);
  // The child's width is still 0 from the step before, so only the new left margin of 20 and the
  // fixed 2 remain.
  EXPECT_EQ(box->getLabelWidth(), 0 + 20 + 2);

  ref_ptr<TitledPane> pane = createTitledPane(frame->window, "Pane");
  ref_ptr<HintChild> inner = new HintChild(pane.get(), Point{50, 30});
  // A titled pane has no side margins to account for, so widths pass through unchanged both ways.
  EXPECT_EQ(pane->getLabelWidth(), 40);
  pane->setLabelWidth(55);
  EXPECT_EQ(inner->labelWidth, 55);
}

TEST_F(FrameControlsTest, HeaderButtonsFireOnlyWhenReleasedOverThemselves) {
  ref_ptr<GroupBox> box = createGroupBox(frame->window, "Values");
  ref_ptr<ButtonEvents> events = new ButtonEvents;
  // Both buttons share one listener, which tells them apart by the index in the event.
  box->addHeaderButton(nullptr, events);
  box->addHeaderButton(nullptr, events);
  place(box->getWindow(), Rect(10, 10, 210, 110));
  IWindow* window = box->getWindow();
  Rect frameRect = window->getClientRect();
  // The frame's top line runs through the middle of the title, and the buttons are centred on that
  // line.
  frameRect.top += headerOf("Values").y / 2;
  // The first button sits at the right end; the second to its left.
  EXPECT_EQ(box->headerButtonRect(0), Rect(200 - 21, frameRect.top - 6, 200 - 9, frameRect.top + 6));
  // Each place is 14 further left: 12 for the button and 2 between them.
  EXPECT_EQ(box->headerButtonRect(1).left, 200 - 21 - 14);
  Point first = middle(box->headerButtonRect(0));
  Point second = middle(box->headerButtonRect(1));

  // The seen column holds the whole log so far, not just the step's own events. A release clears
  // hot and pressed in either case, but adds an index only if it is over the button that was
  // pressed.
  struct Step {
    bool down;
    Point at;
    int hot;
    bool pressed;
    std::vector<int> seen;
  } const steps[] = {
      {true, first, 0, true, {}},
      {false, first, -1, false, {0}},
      {true, second, 1, true, {0}},
      {false, first, -1, false, {0}},  // released over another button
      {true, second, 1, true, {0}},
      {false, second, -1, false, {0, 1}},
      {true, Point{50, 60}, -1, false, {0, 1}},  // not on a button
      {false, Point{50, 60}, -1, false, {0, 1}},
  };
  for (unsigned i = 0; i < std::size(steps); ++i) {
    if (steps[i].down)
      pressAt(window, steps[i].at);
    else
      releaseAt(window, steps[i].at);
    EXPECT_EQ(box->hotButton(), steps[i].hot) << "step " << i;
    EXPECT_EQ(box->isPressed(), steps[i].pressed) << "step " << i;
    EXPECT_EQ(events->seen, steps[i].seen) << "step " << i;
  }
  // A disabled first button gives its place to the second.
  box->setHeaderButtonEnabled(0, false);
  // There is no button 7, and the checks below expect the call to change nothing.
  box->setHeaderButtonEnabled(7, false);
  EXPECT_EQ(box->headerButtonRect(1).left, 200 - 21);
  pressAt(window, middle(box->headerButtonRect(1)));
  releaseAt(window, middle(box->headerButtonRect(1)));
  // The second button now stands in the first one's place but still reports index 1: indexes
  // belong to buttons, not to positions.
  EXPECT_EQ(events->seen, (std::vector<int>{0, 1, 1}));
}

TEST_F(FrameControlsTest, ATitledPaneFiresOnAClickOfItsTitleLine) {
  ref_ptr<TitledPane> pane = createTitledPane(frame->window, "Details");
  ref_ptr<ButtonEvents> events = new ButtonEvents;
  pane->clickEvent()->addListener(events);
  place(pane->getWindow(), Rect(10, 10, 210, 110));
  IWindow* window = pane->getWindow();
  // The title line is at least 12 high, so y 3 and 4 are on it and y 60 is below. This first pair
  // is the only one that fires, and the differing x shows that any point along the line will do.
  pressAt(window, Point{100, 3});
  releaseAt(window, Point{150, 4});
  pressAt(window, Point{100, 3});
  releaseAt(window, Point{100, 60});  // released below the title line
  pressAt(window, Point{100, 60});
  releaseAt(window, Point{100, 3});  // pressed below it
  EXPECT_EQ(events->seen, (std::vector<int>{100}));
  pane->clickEvent()->removeListener(events);
}

TEST_F(FrameControlsTest, IconButtonsSplitTheirHeightAndFireWhenReleasedOnThePressedOne) {
  ref_ptr<IconButtons> buttons = createIconButtons(frame->window, nullptr, nullptr, 2, 16, 32);
  ref_ptr<ButtonEvents> up = new ButtonEvents;
  ref_ptr<ButtonEvents> down = new ButtonEvents;
  buttons->buttonEvent(0)->addListener(up);
  buttons->buttonEvent(1)->addListener(down);
  // Two buttons have the indexes 0 and 1, and an index past them answers null.
  EXPECT_EQ(buttons->buttonEvent(2), nullptr);
  // The hints are ignored; the size given at creation stands.
  EXPECT_EQ(buttons->getPreferredSize(100, 100), (Point{16, 32}));
  place(buttons->getWindow(), Rect(10, 10, 26, 42));
  // The height of 32 splits at 16, and each rectangle reaches one past the split, so the two
  // overlap from 15 to 17.
  EXPECT_EQ(buttons->buttonRect(0), Rect(0, 0, 16, 17));
  EXPECT_EQ(buttons->buttonRect(1), Rect(0, 15, 16, 32));
  struct Hit {
    Point p;
    int button;
  } const hits[] = {{{3, 0}, 0}, {{3, 15}, 0}, {{3, 16}, 1}, {{3, 31}, 1}, {{3, 32}, -1}, {{16, 3}, -1}};
  // Hits follow the split, not the overlapping rectangles: y 15 belongs to the first button and y
  // 16 to the second. The right and bottom edges, x 16 and y 32, are already outside.
  for (Hit const& h : hits)
    EXPECT_EQ(buttons->buttonAt(h.p), h.button) << h.p.x << "," << h.p.y;

  IWindow* window = buttons->getWindow();
  pressAt(window, Point{5, 5});
  EXPECT_EQ(buttons->pressedIndex(), 0);
  releaseAt(window, Point{5, 25});  // over the other button
  // Neither button fires: the first was not released on itself and the second was not pressed.
  EXPECT_TRUE(up->seen.empty());
  EXPECT_TRUE(down->seen.empty());
  EXPECT_EQ(buttons->pressedIndex(), -1);
  pressAt(window, Point{5, 25});
  releaseAt(window, Point{5, 25});
  EXPECT_EQ(down->seen, (std::vector<int>{100}));
  // A disabled button is none.
  buttons->setButtonEnabled(0, false);
  EXPECT_EQ(buttons->buttonAt(Point{5, 5}), -1);
  pressAt(window, Point{5, 5});
  releaseAt(window, Point{5, 5});
  // The first button has stayed silent throughout: its only earlier press was released elsewhere,
  // and now it is disabled.
  EXPECT_TRUE(up->seen.empty());
  buttons->buttonEvent(0)->removeListener(up);
  buttons->buttonEvent(1)->removeListener(down);
}

}  // namespace
