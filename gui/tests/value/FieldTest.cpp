// Value-control fields: the row label's state through loads, user changes, stores and counted
// disabling, the error texts, and the level field over a real level bar.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "gui/control/Label.h"
#include "gui/tests/view/ViewTesting.h"
#include "gui/value/LevelBar.h"
#include "gui/view/Field.h"
#include "gui/view/LevelField.h"
#include "gui/window/WindowClasses.h"

namespace {

using namespace viewtest;

// A control over an int32_t whose validity and user changes the test drives; records setEnabled.
class ScriptedControl final : public ValueControl {
 public:
  explicit ScriptedControl(IBase* parent) {
    window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  }
  // Keeps each call in order, repeats included, so a test can tell one forwarded call from two.
  void setEnabled(bool on) override { enables.push_back(on); }
  // Reads through the pointer as an int32_t, so the bound variable must have that type. No change
  // event is fired here, unlike in userChange.
  void setValue(void const* v) override { value = *static_cast<int32_t const*>(v); }
  void getValue(void* v) override { *static_cast<int32_t*>(v) = value; }
  bool isValid() override { return valid; }
  string errorText() override { return "too large"; }
  Point getPreferredSize(int, int) override { return Point{50, 20}; }
  // The value is set before the event fires, so a listener that calls getValue already reads the
  // new one.
  void userChange(int32_t v) {
    value = v;
    fireChange();
  }

  int32_t value = 0;
  // Independent of value, and setting it notifies nobody. The tests therefore set it before the
  // load or user change that should pick it up.
  bool valid = true;
  std::vector<bool> enables;
};

class ScriptedField final : public Field {
 public:
  ScriptedField(int32_t* variable) : Field("Limit", variable) {}
  // Keeps a plain pointer to the control it hands over, so made is null until createWidget has led
  // here.
  ValueControl* createControl(IBase* parent) override { return made = new ScriptedControl(parent); }
  ScriptedControl* made = nullptr;
};

class FieldTest : public guitest::ControlTest {
 protected:
  // Builds the field's widget in the frame with a recording caption as its row label.
  IBase* build(IView* view) {
    // Each build replaces the caption and label, so colour() reports on the field built last.
    caption_ = new FakeCaption;
    label_ = viewLabelOf(caption_);
    return view->createWidget(frame->window, label_);
  }
  char const* colour() const { return colourName(caption_->colour()); }

  ref_ptr<FakeCaption> caption_;
  ref_ptr<ViewLabel> label_;
};

TEST_F(FieldTest, LabelStatesFollowTheControl) {
  // One step of a scenario and what the label and variable show after it.
  enum Step { load, changeValid, changeInvalid, loadInvalid, store, disable, enable };
  struct Case {
    char const* name;
    std::vector<Step> steps;
    char const* colour;
    bool changed;
    int32_t variable;
  };
  // Traced for "stored": load puts 7 in the control, the user change to 42 turns the label blue
  // and leaves the variable at 7, then store writes 42 and clears the change. Invalid shows red in
  // place of blue, and a change made while disabled is not counted.
  Case const cases[] = {
      {"loaded", {load}, "window text", false, 7},
      {"user change", {load, changeValid}, "blue", true, 7},
      {"invalid user change", {load, changeInvalid}, "red", true, 7},
      {"loaded invalid", {loadInvalid}, "red", false, 7},
      {"stored", {load, changeValid, store}, "window text", false, 42},
      {"invalid change then valid", {load, changeInvalid, changeValid}, "blue", true, 7},
      {"change while disabled", {load, disable, changeValid}, "grey", false, 7},
      {"change after enable", {load, disable, enable, changeValid}, "blue", true, 7},
      {"reload drops the change", {load, changeValid, load}, "window text", false, 7},
  };
  for (Case const& c : cases) {
    int32_t variable = 7;
    ref_ptr<ScriptedField> field = new ScriptedField(&variable);
    ASSERT_TRUE(build(field));
    ScriptedControl* control = field->made;
    for (Step step : c.steps) {
      switch (step) {
        case load:
          // Validity is set first because the label must already have its colour when load
          // returns, as "loaded invalid" expects red with no user change.
          control->valid = true;
          field->load();
          break;
        case loadInvalid:
          control->valid = false;
          field->load();
          break;
        case changeValid:
          control->valid = true;
          control->userChange(42);
          break;
        case changeInvalid:
          control->valid = false;
          // Differs from the valid 42, so a rejected value that reached the variable would be
          // recognisable.
          control->userChange(43);
          break;
        case store:
          field->store();
          break;
        case disable:
          field->disable();
          break;
        case enable:
          field->enable();
          break;
      }
    }
    EXPECT_STREQ(colour(), c.colour) << c.name;
    EXPECT_EQ(field->isChanged(), c.changed) << c.name;
    EXPECT_EQ(variable, c.variable) << c.name;
    EXPECT_EQ(field->isValid(), control->valid) << c.name;
    // All cases share one frame, so this window goes before the next case builds its own.
    control->getWindow()->destroy();
  }
}

TEST_F(FieldTest, DisablingIsCounted) {
  int32_t variable = 1;
  ref_ptr<ScriptedField> field = new ScriptedField(&variable);
  ASSERT_TRUE(build(field));
  ScriptedControl* control = field->made;
  field->disable();
  field->disable();
  EXPECT_FALSE(field->isEnabled());
  field->enable();
  EXPECT_FALSE(field->isEnabled());
  // Three calls so far, but one entry: the count went 1, 2, 1, and the control hears of it just
  // when it leaves or returns to 0.
  EXPECT_EQ(control->enables, (std::vector<bool>{false}));
  field->enable();
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(control->enables, (std::vector<bool>{false, true}));
  EXPECT_STREQ(colour(), "window text");
}

TEST_F(FieldTest, ErrorTextsAndLabel) {
  int32_t variable = 1;
  ref_ptr<ScriptedField> field = new ScriptedField(&variable);
  ASSERT_TRUE(build(field));
  field->made->valid = false;
  // Starts non-empty to show that the field's name replaces an existing title.
  string title = "kept";
  string text;
  field->describeError(title, text, true);
  EXPECT_STREQ(title.c_str(), "Limit");
  EXPECT_STREQ(text.c_str(), "too large");
  // The field makes its own label here, separate from the recording caption, and adds a colon that
  // the error title lacks.
  ref_ptr<IBase> label = field->createLabel(frame->window);
  ASSERT_TRUE(label);
  ViewLabel* viewLabel = viewLabelOf(label);
  ASSERT_TRUE(viewLabel);
  auto* caption = static_cast<Label*>(viewLabel->getLabel());
  EXPECT_STREQ(caption->getText().c_str(), "Limit:");
}

TEST_F(FieldTest, LevelFieldShowsTheLevelAndNeverChanges) {
  uint32_t variable = 25;
  ref_ptr<LevelField> field = createLevelField("Load", &variable, 100);
  IBase* widget = build(field);
  ASSERT_TRUE(widget);
  ASSERT_EQ(widget, static_cast<IBase*>(field->getControl()));
  field->load();
  uint32_t shown = 0;
  field->getControl()->getValue(&shown);
  EXPECT_EQ(shown, 25u);
  // A click on the bar changes nothing.
  auto* window = static_cast<IWindow*>(widget->getInterface(iid::window));
  // The bar is 200 wide, so 25 of 100 fills 50 pixels. The click at 150 lands well past that,
  // where a bar that took input would move to about 75.
  place(window, Rect(10, 10, 210, 30));
  Point p = window->clientToScreen(Point{150, 10});
  platform::headless::click(p.x, p.y);
  settle();
  EXPECT_FALSE(field->isChanged());
  EXPECT_STREQ(colour(), "window text");
  // Cleared so that the 25 can come only from the control, which store writes back even with no
  // user change.
  variable = 0;
  field->store();
  EXPECT_EQ(variable, 25u);
}

}  // namespace
