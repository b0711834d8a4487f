// The checked edit view driven by injected keys and clicks: the box, the edit's text and
// editability, the stored value, and what disabling does to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "gui/view/CheckedEditView.h"

namespace {

namespace hl = platform::headless;
using namespace viewtest;

// Each test builds a checked integer view over a local variable, performs steps on it and compares
// the box, the edit and the variable with what is expected. The fixture holds the current view, so
// build() must come before run(), which acts on whichever view was built last. Typing and clicks
// go in as injected input, while storing, disabling and enabling call the view directly. The
// variable changes only when a step stores, so a test can tell what is shown from what is saved.
enum Action { typeText, clearText, clickBox, storeNow, disableView, enableView };
struct Step {
  Action action;
  // Read only by typeText; the other actions ignore it.
  std::u16string text = u"";
};

class CheckedEditViewTest : public guitest::ControlTest {
 protected:
  // The variable is written through this pointer on store, so it has to outlive the steps. The
  // returned pointer is owned by view_ and lasts until the next build() replaces it. Null means
  // that no widget was made.
  CheckedEditView* build(uint32_t* variable) {
    view_ = createCheckedIntegerView("Limit", variable, 10, 1, 100);
    caption_ = new FakeCaption;
    IBase* pane = view_->createWidget(frame->window, caption_);
    if (!pane)
      return nullptr;
    place(static_cast<IWindow*>(pane->getInterface(iid::window)), Rect(10, 10, 250, 36));
    view_->load();
    settle();
    return view_;
  }
  void run(Step const& step) {
    Edit* edit = view_->getInner()->getEdit();
    switch (step.action) {
      case typeText:
        edit->getWindow()->setFocus();
        // With the whole text selected, typing replaces it instead of adding to it: "42" followed
        // by typing "4x" gives "4x", not "424x".
        edit->setSelection(0, -1);
        settle();
        hl::typeChars(step.text);
        break;
      case clearText:
        edit->getWindow()->setFocus();
        edit->setSelection(0, -1);
        settle();
        // One backspace is enough because it deletes the whole selection.
        hl::typeChars(u"\b");
        break;
      case clickBox: {
        Point p = view_->getBox()->getWindow()->clientToScreen(Point{6, 6});
        hl::click(p.x, p.y);
        break;
      }
      case storeNow:
        view_->store();
        break;
      case disableView:
        view_->disable();
        break;
      case enableView:
        view_->enable();
        break;
    }
    // Lets the injected input take effect before the next step or the checks look at the view.
    settle();
  }

  ref_ptr<CheckedEditView> view_;
  ref_ptr<FakeCaption> caption_;
};

TEST_F(CheckedEditViewTest, BoxAndEditKeepEachOtherInStep) {
  struct Case {
    char const* name;
    uint32_t loaded;  // 1 is the convertor's default: unset
    std::vector<Step> steps;
    // These are separate states: disabling a view that shows 42 unchecks the box, yet the edit
    // stays editable and keeps its text.
    bool checked, editable, boxEnabled, changed;
    char const* text;
    uint32_t stored;  // the variable at the end
  } const cases[] = {
      {"unset shows an unchecked box and an empty read-only edit", 1, {}, false, false, true, false, "", 1},
      {"set shows its value", 42, {}, true, true, true, false, "42", 42},
      {"a digit typed into the read-only edit checks the box",
       1,
       {{typeText, u"7"}, {storeNow}},
       true,
       true,
       true,
       false,
       "7",
       7},
      {"emptying the edit unchecks the box", 42, {{clearText}}, false, false, true, true, "", 42},
      {"storing unchecked writes the default",
       42,
       {{clearText}, {storeNow}},
       false,
       false,
       true,
       false,
       "",
       1},
      {"unchecking by a click empties the edit", 42, {{clickBox}}, false, false, true, true, "", 42},
      {"checking by a click shows the variable", 1, {{clickBox}}, true, true, true, true, "1", 1},
      {"a backspace into the read-only edit changes nothing",
       1,
       {{typeText, u"\b"}},
       false,
       false,
       true,
       false,
       "",
       1},
      {"disabling unchecks the box", 42, {{disableView}}, false, true, false, false, "42", 42},
      // A row switched off by a rule keeps the stored value instead of wiping it to the default.
      {"a disabled view stores nothing",
       42,
       {{disableView}, {storeNow}},
       false,
       true,
       false,
       false,
       "42",
       42},
      {"enabled again with text checks the box",
       42,
       {{disableView}, {enableView}, {storeNow}},
       true,
       true,
       true,
       false,
       "42",
       42},
  };
  for (Case const& c : cases) {
    uint32_t variable = c.loaded;
    CheckedEditView* view = build(&variable);
    // A failure here ends the whole test, so the remaining cases do not run.
    ASSERT_TRUE(view) << c.name;
    for (Step const& step : c.steps)
      run(step);
    Edit* edit = view->getInner()->getEdit();
    EXPECT_EQ(view->getBox()->isChecked(), c.checked) << c.name;
    EXPECT_EQ(edit->isEditable(), c.editable) << c.name;
    EXPECT_EQ(view->getBox()->isEnabled(), c.boxEnabled) << c.name;
    EXPECT_EQ(view->isChanged(), c.changed) << c.name;
    EXPECT_STREQ(edit->getText().c_str(), c.text) << c.name;
    EXPECT_EQ(variable, c.stored) << c.name;
    // The next case places its pane in the same rectangle, where a leftover window could take the
    // click meant for the new box.
    static_cast<IWindow*>(edit->getWindow()->getParent())->destroy();
    settle();
  }
}

TEST_F(CheckedEditViewTest, AnInvalidTextCountsOnlyWhileTheBoxIsChecked) {
  uint32_t variable = 42;
  CheckedEditView* view = build(&variable);
  // The text is not empty, so the box stays checked and the bad number counts as an error.
  run({typeText, u"4x"});
  EXPECT_TRUE(view->getBox()->isChecked());
  EXPECT_FALSE(view->isValid());
  string title;
  string text;
  view->describeError(title, text, false);
  EXPECT_STREQ(text.c_str(), "Error in Limit - decimal number in range [1;100] expected");
  EXPECT_STREQ(colourName(caption_->colour()), "red");
  // Unchecking empties the edit, which removes the invalid text.
  run({clickBox});
  EXPECT_FALSE(view->getBox()->isChecked());
  EXPECT_TRUE(view->isValid());
  // Emptied and read-only, the edit's item is back to unchanged; the box's own item is changed.
  EXPECT_STREQ(colourName(caption_->colour()), "blue");
}

TEST_F(CheckedEditViewTest, TheBoxIsOutOfTheTabOrder) {
  uint32_t variable = 42;
  CheckedEditView* view = build(&variable);
  // Tab therefore stops at the edit alone; the box is still reached by clicking.
  EXPECT_FALSE(view->getBox()->getWindow()->getStyle() & WS_TABSTOP);
  EXPECT_TRUE(view->getInner()->getEdit()->getWindow()->getStyle() & WS_TABSTOP);
}

}  // namespace
