// Radio views on the headless display: a button per entry ("(unknown)" for an empty name), the
// variable's entry checked, a click marking the row, and a stored id that is no entry kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "gui/view/RadioView.h"

namespace {

namespace hl = platform::headless;
using namespace viewtest;

// Counts the events received, so a test can tell one change event from none or from several.
class Counter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

class RadioViewTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    entries_ = new EntryEnum;
    entries_->add(1, "alpha");
    entries_->add(2, "");
    entries_->add(3, "gamma");
  }
  // Makes a fresh view, caption and label over the same entries and gives the pane 380 by 100
  // pixels before loading. The members hold only the latest view, so a test that builds again
  // destroys the old pane itself. Null means that no pane was made, hence the ASSERT_TRUE after
  // the calls.
  RadioView* build(uint32_t* variable, bool horizontal) {
    view_ = createRadioView("Mode", variable, entries_, horizontal);
    caption_ = new FakeCaption;
    label_ = viewLabelOf(caption_);
    IBase* pane = view_->createWidget(frame->window, label_);
    if (!pane)
      return nullptr;
    place(static_cast<IWindow*>(pane->getInterface(iid::window)), Rect(10, 10, 390, 110));
    view_->load();
    settle();
    return view_;
  }
  // One digit per button in entry order: with the second of three checked the result is "010",
  // which shows a missing or a double mark equally well.
  std::string checked() const {
    std::string out;
    for (auto const& b : view_->buttons())
      out += b.button->isChecked() ? "1" : "0";
    return out;
  }

  ref_ptr<EntryEnum> entries_;
  ref_ptr<RadioView> view_;
  ref_ptr<FakeCaption> caption_;
  ref_ptr<ViewLabel> label_;
};

TEST_F(RadioViewTest, AButtonPerEntryInTheirOrder) {
  for (bool horizontal : {false, true}) {
    // Id 2 is the entry with the empty name, so this also shows that an "(unknown)" button can be
    // the checked one.
    uint32_t mode = 2;
    RadioView* view = build(&mode, horizontal);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->buttons().size(), 3u);
    std::vector<std::string> captions;
    for (auto const& b : view->buttons())
      captions.push_back(b.button->getWindow()->getText().c_str());
    EXPECT_EQ(captions, (std::vector<std::string>{"alpha", "(unknown)", "gamma"}));
    Rect first = view->buttons()[0].button->getWindow()->getRect();
    Rect second = view->buttons()[1].button->getWindow()->getRect();
    // Strict comparisons: neighbouring buttons may neither overlap nor touch, side by side in a
    // row or one below the other in a column.
    if (horizontal) {
      EXPECT_LT(first.right, second.left);
    } else {
      EXPECT_LT(first.bottom, second.top);
    }
    EXPECT_EQ(checked(), "010");
    EXPECT_EQ(view->getValue(), 2u);
    // The first button starts the group.
    EXPECT_TRUE(view->buttons()[0].button->getWindow()->getStyle() & WS_GROUP);
    EXPECT_FALSE(view->buttons()[1].button->getWindow()->getStyle() & WS_GROUP);
    // The buttons' parent is the pane. It goes before the next round, or the old buttons would
    // still stand in the frame at the place of the new ones.
    static_cast<IWindow*>(view->buttons()[0].button->getWindow()->getParent())->destroy();
    settle();
  }
}

// Each row loads an id, clicks at most one button and then stores. For "missing then clicked", 7
// matches no entry and checks nothing; clicking button 2 gives "001", and store() replaces 7 with
// 3, the id of "gamma".
TEST_F(RadioViewTest, AClickMarksTheRowAndAMissingIdIsKept) {
  struct Case {
    char const* name;
    uint32_t loaded;
    int click;  // the button clicked, -1 for none
    std::string checked;
    bool changed;
    uint32_t stored;
  } const cases[] = {
      {"loaded", 3, -1, "001", false, 3},
      {"clicked", 3, 0, "100", true, 1},
      // No button is checked; storing keeps the id instead of writing "none".
      {"missing", 7, -1, "000", false, 7},
      {"missing then clicked", 7, 2, "001", true, 3},
  };
  for (Case const& c : cases) {
    uint32_t mode = c.loaded;
    RadioView* view = build(&mode, false);
    ASSERT_TRUE(view) << c.name;
    ref_ptr<Counter> changes = new Counter;
    // The listener is added after build() has loaded the view, so only what the click causes is
    // counted.
    view->changeEvent()->addListener(changes);
    if (c.click >= 0) {
      Window* button = view->buttons()[unsigned(c.click)].button->getWindow();
      // The click takes screen coordinates, while (6, 6) is a point just inside the button's own
      // corner.
      Point p = button->clientToScreen(Point{6, 6});
      hl::click(p.x, p.y);
      settle();
    }
    EXPECT_EQ(checked(), c.checked) << c.name;
    EXPECT_EQ(view->isChanged(), c.changed) << c.name;
    EXPECT_EQ(changes->count, c.click >= 0 ? 1 : 0) << c.name;
    // The caption turns blue for a changed row only; an id without an entry counts as neither
    // changed nor invalid and keeps the window text colour.
    EXPECT_STREQ(colourName(caption_->colour()), c.changed ? "blue" : "window text") << c.name;
    view->store();
    EXPECT_EQ(mode, c.stored) << c.name;
    // Storing makes the shown choice the new starting point, so the view no longer counts as
    // changed, even after a click.
    EXPECT_FALSE(view->isChanged()) << c.name;
    view->changeEvent()->removeListener(changes);
    static_cast<IWindow*>(view->buttons()[0].button->getWindow()->getParent())->destroy();
    settle();
  }
}

// An entry whose id is 0xFFFFFFFF (a "none" choice) is stored when its button is chosen.
TEST_F(RadioViewTest, AnEntryWithTheAllOnesIdIsStored) {
  // The entry must be there before build(), which makes the buttons; after the three of SetUp() it
  // becomes button 3.
  entries_->add(0xFFFFFFFF, "none");
  uint32_t mode = 3;
  RadioView* view = build(&mode, false);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->buttons().size(), 4u);
  Window* button = view->buttons()[3].button->getWindow();
  Point p = button->clientToScreen(Point{6, 6});
  hl::click(p.x, p.y);
  settle();
  EXPECT_EQ(checked(), "0001");
  view->store();
  // 0xFFFFFFFF must not be mistaken for "no button checked", in which case the old 3 would have
  // stayed.
  EXPECT_EQ(mode, 0xFFFFFFFFu);
  static_cast<IWindow*>(view->buttons()[0].button->getWindow()->getParent())->destroy();
  settle();
}

TEST_F(RadioViewTest, IsNeverDisabledAndMakesAPlainLabel) {
  uint32_t mode = 1;
  RadioView* view = build(&mode, true);
  ASSERT_TRUE(view);
  // One disable() would turn an ordinary view off; here neither the view nor its buttons may
  // follow it.
  view->disable();
  EXPECT_TRUE(view->isEnabled());
  EXPECT_TRUE(view->buttons()[0].button->getWindow()->isEnabled());
  EXPECT_EQ(choiceViewOf(view), static_cast<IChoiceView*>(view));
  ref_ptr<IBase> label = view->createLabel(frame->window);
  ASSERT_TRUE(label);
  // The label made by the view carries no wrapper of its own, so viewLabelOf() has to make one
  // around it.
  EXPECT_EQ(label->getInterface(iid::viewLabel), nullptr);
  ref_ptr<ViewLabel> wrapped = viewLabelOf(label);
  EXPECT_TRUE(wrapped);
}

}  // namespace
