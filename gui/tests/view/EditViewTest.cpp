// Edit views in a frame on the headless display, typed into with injected keys: the stored value
// and the error text per factory, trimming and live correction, the label's colour as the user
// types, loading into a disabled view, counted enabling and refresh keeping the user's input.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "gui/control/Label.h"
#include "gui/view/EditViews.h"
#include "gui/view/ViewGroup.h"
#include "platform/WinControls.h"

namespace {

namespace hl = platform::headless;
using namespace viewtest;

// The variables the views are bound to, with the values they are loaded with.
struct Vars {
  // Loaded as the text "80". A case whose typed text is refused expects 80 back after the store.
  uint32_t u = 80;
  uint64_t w = 7;
  int32_t i = 1;
  string s = string("old");
  // Kept in network byte order, so a test reads it through ntohl before comparing it with a
  // constant such as 0x0A000005.
  uint32_t address = htonl(0x0A000005);  // 10.0.0.5
  uint32_t pair[2] = {3, 4};
  // Starts empty, so a refused MAC address is seen as a size that is still 0.
  vector<uint8_t> mac;
};

// Fixture that owns the views and the caption of the view built last. A second build() replaces
// caption_, so a colour check after it speaks of the newer view only; a test with two views must
// check the first one's colour before building the second.
class EditViewTest : public guitest::ControlTest {
 protected:
  // Builds the view's widget in the frame with a recording caption as its label, and loads it.
  Edit* build(EditView* view) {
    // The factories return plain pointers. Taking a reference here, before anything else uses the
    // view, keeps it alive until the fixture ends, even after a loop has destroyed the edit's
    // window.
    views_.push_back(view);
    caption_ = new FakeCaption;
    view->createWidget(frame->window, caption_);
    Edit* edit = view->getEdit();
    // The edit exists only once createWidget has run. Null is handed back for the caller to assert
    // on.
    if (!edit)
      return nullptr;
    place(edit->getWindow(), Rect(10, 10, 250, 34));
    view->load();
    settle();
    return edit;
  }
  // Selects the whole text and types over it with keys, as a user would.
  static void typeOver(Edit* edit, std::u16string const& text) {
    // Injected keys go to the window with the focus, so this has to come before the typing.
    edit->getWindow()->setFocus();
    // The range 0 to -1 covers the whole text, so the first key replaces it. Typing only a
    // backspace therefore empties the field.
    edit->setSelection(0, -1);
    settle();
    hl::typeChars(text);
    settle();
  }
  // The copy into std::string makes == compare characters and lets a failed check print the text.
  static std::string text(Edit* edit) { return edit->getText().c_str(); }

  std::vector<ref_ptr<EditView>> views_;
  ref_ptr<FakeCaption> caption_;
};

// Each row binds a new view to new variables, types over the loaded text, then validates and
// stores through a group holding just that view. The same row thus checks the shown text, the
// error and the variable.
TEST_F(EditViewTest, FactoriesStoreWhatTheirConvertorAcceptsAndNameTheTypeOtherwise) {
  using Make = std::function<EditView*(Vars&)>;
  using Read = std::function<std::string(Vars const&)>;
  // Shared by four rows. With 70000 the first four digits give 7000, which is in range; the fifth
  // makes 70000, above 65535, and the field is corrected to that maximum.
  Make const port = [](Vars& v) { return createIntegerView("Port", &v.u, 10, 0, 65535); };
  Read const u = [](Vars const& v) { return std::to_string(v.u); };
  Read const s = [](Vars const& v) { return std::string(v.s.c_str()); };
  Read const address = [](Vars const& v) { return std::to_string(ntohl(v.address)); };
  Read const pairRead = [](Vars const& v) {
    return std::to_string(v.pair[0]) + " " + std::to_string(v.pair[1]);
  };
  struct Case {
    char const* name;
    Make make;
    std::u16string typed;
    Read read;
    std::string stored;  // the variable after store; the loaded value when the text is refused
    std::string shown;   // the edit's text after typing
    char const* error;   // the error text, null when valid
  } const cases[] = {
      {"blanks around a number", port, u" 10 ", u, "10", " 10 ", nullptr},
      {"letters after digits", port, u"12x", u, "80", "12x",
       "Error in Port - decimal number in range [0;65535] expected"},
      // The integer convertor reads an empty text as 0, as the C library's strtoul does.
      {"empty", port, u"\b", u, "0", "", nullptr},
      {"above the maximum is corrected while typing", port, u"70000", u, "65535", "65535", nullptr},
      {"hexadecimal", [](Vars& v) { return createIntegerView("Mask", &v.u, 16, 0, 255); }, u"fe", u, "254",
       "fe", nullptr},
      {"hexadecimal out of range", [](Vars& v) { return createIntegerView("Mask", &v.u, 16, 0, 255); }, u"1g",
       u, "80", "1g", "Error in Mask - hexadecimal number in range [0;255] expected"},
      {"text trimmed", [](Vars& v) { return createTextView("Name", &v.s, 2, 4); }, u"  ab ", s, "ab", "  ab ",
       nullptr},
      {"text too long", [](Vars& v) { return createTextView("Name", &v.s, 2, 4); }, u"abcde", s, "old",
       "abcde", "Error in Name - text with number of symbols in range [2;4] expected"},
      {"address", [](Vars& v) { return createAddressView("Gateway", &v.address, false); }, u"10.0.0.1",
       address, std::to_string(0x0A000001), "10.0.0.1", nullptr},
      {"zero address refused", [](Vars& v) { return createAddressView("Gateway", &v.address, false); },
       u"0.0.0.0", address, std::to_string(0x0A000005), "0.0.0.0",
       "Error in Gateway - non zero ip address expected"},
      {"signed range", [](Vars& v) { return createIntRangeView("Offset", &v.i, -5, 5); }, u"-3",
       [](Vars const& v) { return std::to_string(v.i); }, "-3", "-3", nullptr},
      {"64-bit number", [](Vars& v) { return createNumberView("Bytes", &v.w); }, u"12345678901",
       [](Vars const& v) { return std::to_string(v.w); }, "12345678901", "12345678901", nullptr},
      {"password", [](Vars& v) { return createPasswordView("Secret", &v.s); }, u"p4ss", s, "p4ss", "p4ss",
       nullptr},
      {"regular expression", [](Vars& v) { return createRegexpView("Pattern", &v.s); }, u"^eth[0-9]+$", s,
       "^eth[0-9]+$", "^eth[0-9]+$", nullptr},
      {"unbalanced regular expression", [](Vars& v) { return createRegexpView("Pattern", &v.s); }, u"eth(", s,
       "old", "eth(", "Error in Pattern - regular expression expected"},
      {"range", [](Vars& v) { return createRangeView("Ports", v.pair, 10, 1, 100); }, u"5-x", pairRead, "3 4",
       "5-x", "Error in Ports - range in [1;100] expected"},
      {"network", [](Vars& v) { return createNetworkView("Net", v.pair, true, true); }, u"10.0.0.0/",
       pairRead, "3 4", "10.0.0.0/", "Error in Net - network address expected"},
      {"address range", [](Vars& v) { return createAddressRangeView("Scan", v.pair, true, true); },
       u"10.0.0.1-", pairRead, "3 4", "10.0.0.1-", "Error in Scan - ip address range expected"},
      {"mac", [](Vars& v) { return createMacView("Mac", &v.mac); }, u"00:11:zz",
       [](Vars const& v) { return std::to_string(v.mac.size()); }, "0", "00:11:zz",
       "Error in Mac - MAC address expected"},
  };
  for (Case const& c : cases) {
    // The view is bound to these variables and outlives them, because views_ holds it until the
    // fixture ends. Nothing may load or store it after this pass of the loop.
    Vars vars;
    EditView* view = c.make(vars);
    Edit* edit = build(view);
    ASSERT_TRUE(edit) << c.name;
    typeOver(edit, c.typed);
    EXPECT_EQ(text(edit), c.shown) << c.name;
    EXPECT_EQ(view->isValid(), c.error == nullptr) << c.name;
    ref_ptr<ViewGroup> group = createViewGroup(nullptr);
    group->addView(view);
    // Neither start value is an expected text, so a validate that reports an error without filling
    // them in fails the comparisons below.
    string title("none");
    string message("none");
    EXPECT_EQ(group->validate(title, message, true), c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(std::string(title.c_str()), "Error in " + std::string(view->getName().c_str())) << c.name;
      EXPECT_STREQ(message.c_str(), c.error) << c.name;
      // The row is named and its field takes the focus.
      EXPECT_TRUE(edit->getWindow()->hasFocus()) << c.name;
    }
    // Runs for refused text as well: the view has to leave its variable alone then, so "12x" still
    // reads back as 80.
    group->store();
    EXPECT_EQ(c.read(vars), c.stored) << c.name;
    // Checked after the store. Accepted text has become the stored state and loses its blue, while
    // refused text stays red because it was not stored.
    EXPECT_STREQ(colourName(caption_->colour()), c.error ? "red" : "window text") << c.name;
    edit->getWindow()->destroy();
    settle();
  }
}

TEST_F(EditViewTest, APasswordViewHidesTheText) {
  Vars vars;
  Edit* edit = build(createPasswordView("Secret", &vars.s));
  ASSERT_TRUE(edit);
  // The password character set turns the field into a password field.
  EXPECT_TRUE(edit->getWindow()->getStyle() & ES_PASSWORD);
  // An ordinary text view built the same way is the counterexample: the style comes from the
  // password factory, not from the frame or from build().
  Edit* plain = build(createTextView("Name", &vars.s, 0, 10));
  EXPECT_FALSE(plain->getWindow()->getStyle() & ES_PASSWORD);
}

TEST_F(EditViewTest, ACorrectionToOneCharacterIsSelectedSoTheNextKeyReplacesIt) {
  struct Case {
    std::u16string typed;
    std::string shown;
    int selectionStart, selectionEnd;
    bool valid;
  } const cases[] = {
      {u"9", "5", 0, 1, true},   // clamped to the maximum: one character, selected
      {u"3", "3", 1, 1, true},   // valid as typed: the caret stays after it
      {u"47", "5", 0, 1, true},  // "4" is valid, "47" is clamped to "5" and selected
      {u"59", "5", 0, 1, true},  // the selected correction is replaced by the next key, and clamped again
      {u"\b", "", 0, 0, false},  // emptied: nothing is put back
  };
  for (Case const& c : cases) {
    Vars vars;
    // Lies inside 1 to 5, so every row starts from a valid loaded value that differs from the text
    // shown afterwards.
    vars.u = 2;
    // The minimum of 1 decides the emptied row: empty text reads as 0, which is below the range,
    // so the view is invalid. With a range starting at 0 the same empty text is accepted.
    EditView* view = createIntegerView("Level", &vars.u, 10, 1, 5);
    Edit* edit = build(view);
    typeOver(edit, c.typed);
    EXPECT_EQ(text(edit), c.shown);
    // Starting at -1, which no row expects, shows that getSelection really filled in both ends.
    int start = -1;
    int end = -1;
    edit->getSelection(&start, &end);
    EXPECT_EQ(start, c.selectionStart) << text(edit);
    EXPECT_EQ(end, c.selectionEnd) << text(edit);
    EXPECT_EQ(view->isValid(), c.valid) << text(edit);
    // Nothing has been stored yet, so a valid row is blue for changed, and an automatic correction
    // counts as a change like any typed text.
    EXPECT_STREQ(colourName(caption_->colour()), c.valid ? "blue" : "red");
    edit->getWindow()->destroy();
    settle();
  }
}

TEST_F(EditViewTest, TheLabelTurnsBlueOrRedAsTheUserTypesAndBackWhenStored) {
  Vars vars;
  EditView* view = createIntegerView("Port", &vars.u, 10, 0, 65535);
  Edit* edit = build(view);
  EXPECT_EQ(text(edit), "80");
  EXPECT_FALSE(view->isChanged());
  struct Step {
    char16_t key;
    char const* colour;
    // The keys build on each other: "1", "1x", "1" again after the backspace, then "12", which is
    // what the store writes.
    bool changed;
  } const steps[] = {{u'1', "blue", true}, {u'x', "red", true}, {u'\b', "blue", true}, {u'2', "blue", true}};
  edit->getWindow()->setFocus();
  // Selected once, before the loop. Selecting again for each key would replace the text every time
  // and never reach "1x" or "12".
  edit->setSelection(0, -1);
  for (Step const& step : steps) {
    // One key at a time, so the colour is checked after each keystroke and not just for the final
    // text.
    hl::typeChars(std::u16string(1, step.key));
    settle();
    EXPECT_STREQ(colourName(caption_->colour()), step.colour) << text(edit);
    EXPECT_EQ(view->isChanged(), step.changed) << text(edit);
  }
  view->store();
  EXPECT_EQ(vars.u, 12u);
  EXPECT_STREQ(colourName(caption_->colour()), "window text");
  EXPECT_FALSE(view->isChanged());
}

TEST_F(EditViewTest, AValueTheConvertorCannotShowValidlyLoadsRedAndKeepsItsText) {
  Vars vars;
  // Above the maximum of 100. Loading does not correct it as typing would: the text stays "500".
  vars.u = 500;
  EditView* view = createIntegerView("Port", &vars.u, 10, 0, 100);
  Edit* edit = build(view);
  EXPECT_EQ(text(edit), "500");
  EXPECT_FALSE(view->isValid());
  // Invalid and changed are separate states: the text is wrong, but it came from the variable and
  // not from the user.
  EXPECT_FALSE(view->isChanged());
  EXPECT_STREQ(colourName(caption_->colour()), "red");
  // The refused text never reaches the variable.
  vars.u = 7;
  // The variable was set to 7 after loading, so a store that wrote either the refused 500 or a
  // corrected 100 would show.
  view->store();
  EXPECT_EQ(vars.u, 7u);
}

TEST_F(EditViewTest, LoadingADisabledViewShowsTheValueAndLeavesItDisabled) {
  Vars vars;
  EditView* view = createIntegerView("Port", &vars.u, 10, 0, 65535);
  Edit* edit = build(view);
  view->disable();
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_STREQ(colourName(caption_->colour()), "grey");
  vars.u = 443;
  // Loading again reads the variable anew and writes to the edit without enabling it.
  view->load();
  EXPECT_EQ(text(edit), "443");
  EXPECT_FALSE(edit->isEnabled());
  // Typing reaches no disabled edit; a change made by a program is not the user's either.
  edit->getWindow()->setText("12x");
  settle();
  EXPECT_FALSE(view->isChanged());
}

TEST_F(EditViewTest, TwoDisablesNeedTwoEnables) {
  Vars vars;
  EditView* view = createIntegerView("Port", &vars.u, 10, 0, 65535);
  Edit* edit = build(view);
  struct Step {
    bool enable;
    bool edit, view;
    char const* colour;
  } const steps[] = {
      {false, false, false, "grey"},
      {false, false, false, "grey"},
      {true, false, false, "grey"},
      {true, true, true, "window text"},
      {true, true, true, "window text"},
      {false, true, true, "window text"},  // the count stands at 1: one disable brings it to 0
      {false, false, false, "grey"},
  };
  // Counting from 0, the steps give -1, -2, -1, 0, 1, 0, -1, and the view is enabled while the
  // count is not negative. A surplus enable is therefore remembered and absorbs one later disable.
  for (Step const& step : steps) {
    if (step.enable) {
      view->enable();
    } else {
      view->disable();
    }
    EXPECT_EQ(edit->isEnabled(), step.edit);
    EXPECT_EQ(view->isEnabled(), step.view);
    EXPECT_STREQ(colourName(caption_->colour()), step.colour);
  }
}

TEST_F(EditViewTest, RefreshKeepsWhatTheUserTypedAndReloadsTheRest) {
  // Separate variables, so each view's reload or store can be told apart from the other's.
  Vars typed;
  Vars untouched;
  EditView* changed = createIntegerView("Port", &typed.u, 10, 0, 65535);
  Edit* changedEdit = build(changed);
  EditView* unchanged = createIntegerView("Port", &untouched.u, 10, 0, 65535);
  Edit* unchangedEdit = build(unchanged);
  typeOver(changedEdit, u"81");
  // Both variables change behind their views. Only the view the user has not touched may pick up
  // its new value.
  typed.u = 90;
  untouched.u = 91;
  ref_ptr<ViewGroup> group = createViewGroup(nullptr);
  group->addView(changed);
  group->addView(unchanged);
  // One changed view is enough to make the whole group changed.
  EXPECT_TRUE(group->isChanged());
  group->refresh();
  EXPECT_EQ(text(changedEdit), "81");
  EXPECT_EQ(text(unchangedEdit), "91");
  group->store();
  // The user's 81 wins over the 90 written in the meantime, since the refresh skipped this view
  // and the store then wrote its text.
  EXPECT_EQ(typed.u, 81u);
  EXPECT_FALSE(group->isChanged());
}

TEST_F(EditViewTest, TheViewAnswersItsEditAndMakesItsOwnLabel) {
  Vars vars;
  // Held here because this test does not go through build(), which would otherwise keep the
  // reference.
  ref_ptr<EditView> view = createIntegerView("Port", &vars.u, 10, 0, 65535);
  // Before createWidget there is no edit to answer with, so the request gives null.
  EXPECT_EQ(view->getInterface(IEdit::id), nullptr);
  // The label is made first because createWidget takes it as an argument.
  ref_ptr<IBase> label = view->createLabel(frame->window);
  ASSERT_TRUE(label);
  ViewLabel* viewLabel = viewLabelOf(label);
  ASSERT_TRUE(viewLabel);
  // The returned label is itself the ViewLabel, not a wrapper around one.
  EXPECT_EQ(viewLabel, label.get());
  EXPECT_STREQ(static_cast<Label*>(viewLabel->getLabel())->getText().c_str(), "Port:");
  EXPECT_TRUE(label->getInterface(iid::window));
  IBase* widget = view->createWidget(frame->window, label);
  ASSERT_TRUE(widget);
  // Once the widget exists, the view passes on a request for the edit interface to it.
  EXPECT_EQ(view->getInterface(IEdit::id), editOf(widget));
  // The window interface is not passed on in the same way. Code that needs the window has to ask
  // the widget or the edit.
  EXPECT_EQ(view->getInterface(iid::window), nullptr);
  EXPECT_EQ(view->getLabelItem(), 0u);
}

}  // namespace
