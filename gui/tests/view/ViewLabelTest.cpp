// Row labels and view groups: the label's colour over its items' states and its enable count,
// the wrapper found again for a label that has one, and the group's validation order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "base/AssertTesting.h"
#include "gui/control/Label.h"
#include "gui/view/ViewGroup.h"
#include "gui/view/ViewLabel.h"

namespace {

using namespace viewtest;

enum Op { setState, enable, disable };
// One call on the label; item and state matter for setState only and stay 0 for the other two.
struct Step {
  Op op;
  uint32_t item = 0;
  uint32_t state = 0;
};

Step s(uint32_t item, uint32_t state) {
  return Step{setState, item, state};
}
Step const on{enable};
Step const off{disable};

// States 2 and 3 give red and win over 1, which gives blue; a disabled label is grey whatever its
// items say. In "two disables and two enables" the first disable paints grey, the second changes
// nothing, the state is only remembered, the first enable leaves the label disabled and the second
// paints red: two calls in all.
TEST(ViewLabelTest, ColourFollowsTheWorstItemAndTheEnableCount) {
  struct Case {
    char const* name;
    unsigned items;
    std::vector<Step> steps;
    Color colour;
    bool enabled;
    // Counts calls, not different colours: in "invalid beside changed" the caption is given red
    // twice, as the second item's new state recolours it again, while setting an item to the state
    // it already has makes no call.
    unsigned colourChanges;  // setTextColor calls
  } const cases[] = {
      {"fresh", 2, {}, windowText(), true, 0},
      {"one changed", 2, {s(0, 1)}, blue, true, 1},
      {"changed beside changed-invalid", 2, {s(0, 1), s(1, 2)}, red, true, 2},
      {"loaded invalid", 1, {s(0, 3)}, red, true, 1},
      {"invalid beside changed", 2, {s(1, 3), s(0, 1)}, red, true, 2},
      {"back to unchanged", 1, {s(0, 2), s(0, 0)}, windowText(), true, 2},
      {"same state twice recolours once", 1, {s(0, 1), s(0, 1)}, blue, true, 1},
      {"a value outside the states keeps the colour", 2, {s(0, 1), s(1, 7)}, blue, true, 1},
      {"disabled is grey", 1, {off}, grey(), false, 1},
      {"states while disabled stay silent", 1, {off, s(0, 2), s(0, 1)}, grey(), false, 1},
      {"enabled again shows the states", 1, {off, s(0, 1), on}, blue, true, 2},
      {"two disables need two enables", 1, {off, off, s(0, 3), on}, grey(), false, 1},
      {"two disables and two enables", 1, {off, off, s(0, 3), on, on}, red, true, 2},
      {"enable above zero changes nothing", 1, {on, s(0, 1), off}, blue, true, 1},
  };
  for (Case const& c : cases) {
    ref_ptr<FakeCaption> caption = new FakeCaption;
    ref_ptr<ViewLabel> label = viewLabelOf(caption);
    ASSERT_TRUE(label);
    // Items are numbered from 0 in the order added, which lets the steps name them by index.
    for (unsigned i = 0; i < c.items; ++i)
      EXPECT_EQ(label->addItem(), i);
    for (Step const& step : c.steps) {
      if (step.op == setState) {
        label->setState(step.item, LabelState(step.state));
      } else if (step.op == enable) {
        label->enable();
      } else {
        label->disable();
      }
    }
    // With no call recorded the caption answers window text, so the "fresh" row passes without any
    // painting.
    EXPECT_STREQ(colourName(caption->colour()), colourName(c.colour)) << c.name;
    EXPECT_EQ(label->isEnabled(), c.enabled) << c.name;
    EXPECT_EQ(caption->colours.size(), c.colourChanges) << c.name;
  }
}

// State 2 is both changed and an error, state 3 an error without a change, as for a value that was
// invalid when loaded. The items share one label, so each answer must come from the item asked and
// not from the label's overall colour.
TEST(ViewLabelTest, ChangedAndErrorByState) {
  struct Case {
    uint32_t state;
    bool changed, error;
  } const cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, true}};
  ref_ptr<FakeCaption> caption = new FakeCaption;
  ref_ptr<ViewLabel> label = viewLabelOf(caption);
  for (Case const& c : cases) {
    uint32_t item = label->addItem();
    label->setState(item, LabelState(c.state));
    EXPECT_EQ(label->isChanged(item), c.changed) << c.state;
    EXPECT_EQ(label->isError(item), c.error) << c.state;
  }
}

TEST(ViewLabelTest, AnItemNeverAddedIsABrokenInvariant) {
  ref_ptr<FakeCaption> caption = new FakeCaption;
  ref_ptr<ViewLabel> label = viewLabelOf(caption);
  // The only item has id 0, which makes 1 the first id past the end.
  label->addItem();
  // The statement runs in a child process, so the assertion output is redirected there, where the
  // pattern is matched; the label in this process stays as it was.
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        label->setState(1, LabelState::Changed);
      },
      "id < states_.size\\(\\)");
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        (void)label->isError(5);
      },
      "id < states_.size\\(\\)");
}

TEST(ViewLabelTest, ALabelThatHasAWrapperKeepsIt) {
  ref_ptr<FakeCaption> caption = new FakeCaption;
  ref_ptr<ViewLabel> first = viewLabelOf(caption);
  // The wrapper is found again through itself, so a second view takes an item of the same one.
  EXPECT_EQ(viewLabelOf(first), first.get());
  // The wrapper passes the query on and gives the caption's own label interface, so callers can
  // use either object.
  EXPECT_EQ(first->getInterface(ILabel::id), caption->getInterface(ILabel::id));
  EXPECT_EQ(viewLabelOf(nullptr), nullptr);
  ref_ptr<FakeView> notALabel = new FakeView("v", true, true);
  EXPECT_EQ(viewLabelOf(notALabel), nullptr);
}

class ViewLabelWindowTest : public guitest::ControlTest {};

TEST_F(ViewLabelWindowTest, ALabelMadeForAViewShowsTheTextAndStandsInForItsWindow) {
  ref_ptr<ViewLabel> label = createViewLabel(frame->window, "Port:");
  ASSERT_TRUE(label);
  // getInterface() returns an untyped pointer, so the cast must name exactly the interface that
  // the id stands for.
  auto* window = static_cast<IWindow*>(label->getInterface(iid::window));
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_STREQ(static_cast<Label*>(label->getLabel())->getText().c_str(), "Port:");
}

// Views are asked in the order added and the first that is enabled and invalid ends the search, so
// "b" is reported and neither "c" nor the failing validator "r" is. Validators have no enabled
// state and are asked once no view has failed.
TEST(ViewGroupTest, ValidateTakesTheFirstEnabledInvalidViewThenTheValidators) {
  struct Case {
    char const* name;
    std::vector<FakeView*> views;
    std::vector<FakeValidator*> validators;
    bool valid;
    std::string title, text;
  };
  Case const cases[] = {
      {"all valid", {new FakeView("a", true, true)}, {new FakeValidator("r", true)}, true, "kept", "kept"},
      {"first invalid view",
       {new FakeView("a", true, true), new FakeView("b", false, true), new FakeView("c", false, true)},
       {new FakeValidator("r", false)},
       false,
       "title b",
       "text b"},
      {"a disabled invalid view is skipped",
       {new FakeView("a", false, false), new FakeView("b", true, true)},
       {},
       true,
       "kept",
       "kept"},
      {"then the next enabled one",
       {new FakeView("a", false, false), new FakeView("b", false, true)},
       {},
       false,
       "title b",
       "text b"},
      {"validator after valid views",
       {new FakeView("a", true, true)},
       {new FakeValidator("r", true), new FakeValidator("s", false)},
       false,
       "title s",
       "text s"},
      {"validators checked beside disabled views",
       {new FakeView("a", false, false)},
       {new FakeValidator("r", false)},
       false,
       "title r",
       "text r"},
  };
  for (Case const& c : cases) {
    ref_ptr<ViewGroup> group = createViewGroup(nullptr);
    for (FakeView* v : c.views)
      group->addView(v);
    for (FakeValidator* v : c.validators)
      group->addValidator(v);
    // Both texts start as "kept", so a row that passes also proves that validate() leaves them
    // alone when it finds no error.
    string title("kept");
    string text("kept");
    EXPECT_EQ(group->validate(title, text, true), c.valid) << c.name;
    EXPECT_EQ(std::string(title.c_str()), c.title) << c.name;
    EXPECT_EQ(std::string(text.c_str()), c.text) << c.name;
  }
}

// load() brings both views to one load. With b marked changed, refresh() loads only a, giving 2
// and 1, so a user's unsaved edit is not overwritten; store() makes no such difference and reaches
// both.
TEST(ViewGroupTest, PassesGoToEveryViewAndRefreshKeepsChangedViews) {
  ref_ptr<FakeView> a = new FakeView("a", true, true);
  ref_ptr<FakeView> b = new FakeView("b", true, true);
  ref_ptr<ViewGroup> group = createViewGroup(nullptr);
  group->addView(a);
  group->addView(b);
  group->load();
  EXPECT_FALSE(group->isChanged());
  b->changed = true;
  EXPECT_TRUE(group->isChanged());
  group->refresh();
  EXPECT_EQ(a->loads, 2);
  EXPECT_EQ(b->loads, 1);
  group->store();
  EXPECT_EQ(a->stores + b->stores, 2);
}

}  // namespace
