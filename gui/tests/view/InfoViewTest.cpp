// Info, optional info and indicator views: their text with line feeds, an unset value shown
// empty, a convertor's change event followed without the form, and that a form's validation and
// refresh treat them as never changed.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "base/Dependee.h"
#include "common/object/TextConvertors.h"
#include "gui/view/InfoViews.h"
#include "gui/view/ViewGroup.h"
#include "platform/WinControls.h"

namespace {

using namespace viewtest;

// A text that ages: "seen N" with N counting the change events fired.
class AgingConvertor final : public Convertor {
 public:
  // The value pointer is ignored, so the text depends on the counter alone and can change while
  // the variable stays the same.
  string toString(void const*) const override { return string(("seen " + std::to_string(fired)).c_str()); }
  IDependee* changeEvent() const override { return changed; }
  // The counter goes up before the event fires, so a listener that calls toString() from its
  // handler already gets the new number.
  void tick() {
    ++fired;
    changed->fire(nullptr);
  }
  int fired = 0;
  ref_ptr<Dependee> changed = new Dependee;
};

class InfoViewTest : public guitest::ControlTest {
 protected:
  // Runs the steps a form would: label, widget, then load, which comes last so that there is a
  // widget to show the value. The view goes into views_ first, and the plain pointer returned is
  // good only while views_ holds it.
  template <class V>
  V* build(V* view) {
    views_.push_back(view);
    ref_ptr<IBase> label = view->createLabel(frame->window);
    labels_.push_back(label);
    view->createWidget(frame->window, label);
    view->load();
    settle();
    return view;
  }
  std::vector<ref_ptr<IView>> views_;
  std::vector<ref_ptr<IBase>> labels_;
};

// A line feed gets a carriage return only when none stands before it. In "a\r\n\n" the first pair
// is kept and the second feed is completed, giving "a\r\n\r\n"; a carriage return alone is left as
// it is.
TEST(InfoViewTextTest, BareLineFeedsBecomeCrLf) {
  struct Case {
    char const* in;
    char const* out;
  } const cases[] = {
      {"", ""},           {"a", "a"},
      {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"},
      {"\n", "\r\n"},     {"a\n\nb", "a\r\n\r\nb"},
      {"a\rb", "a\rb"},   {"a\r\n\n", "a\r\n\r\n"},
  };
  for (Case const& c : cases)
    EXPECT_STREQ(toCrLf(string(c.in)).c_str(), c.out) << c.in;
}

TEST_F(InfoViewTest, WidgetsAndTexts) {
  // The text mixes a bare feed with a full CR LF, so the expected text shows one completed and the
  // other not doubled.
  string text("first\nsecond\r\nthird");
  // Zero is the value an optional view takes as unset and shows as an empty text.
  uint32_t unset = 0;
  uint32_t set = 42;
  InfoView* multi = build(createInfoView("Notes", &text, newTextConvertor(0, 0xFFFFFFFF), 20, 3));
  InfoView* single = build(createTextInfoView("Notes", &text));
  InfoView* optionalUnset = build(createOptionalIntegerInfoView("Count", &unset, 10));
  InfoView* optionalSet = build(createOptionalIntegerInfoView("Count", &set, 10));
  struct Case {
    InfoView* view;
    char const* shown;
    bool edit;
  } const cases[] = {
      {multi, "first\r\nsecond\r\nthird", true},
      {single, "first\r\nsecond\r\nthird", false},
      {optionalUnset, "", false},
      {optionalSet, "42", false},
  };
  for (Case const& c : cases) {
    EXPECT_STREQ(c.view->getShownText().c_str(), c.shown);
    EXPECT_EQ(c.view->getInterface(IEdit::id) != nullptr, c.edit) << c.shown;
    ASSERT_TRUE(c.view->getInterface(iid::window)) << c.shown;
    if (c.edit) {
      EXPECT_FALSE(editOf(c.view)->isEditable());
      // Three lines are shown: each line's first character stands below the one before.
      auto* window = static_cast<IWindow*>(c.view->getInterface(iid::window));
      // EM_POSFROMCHAR packs the character's position into one value, with y in the high word.
      auto top = [window](int index) {
        return HIWORD(window->sendMessage(EM_POSFROMCHAR, WPARAM(index), 0));
      };
      // Indexes count the shown text, with its added carriage return: "first\r\n" is 7 characters,
      // so "second" starts at 7, and "second\r\n" is 8 more, so "third" starts at 15.
      EXPECT_LT(top(0), top(7));
      EXPECT_LT(top(7), top(15));
    }
  }
}

// The variable stays 0 and neither load() nor a group's refresh runs after build(), so the step
// from "seen 0" to "seen 2" can come only through the convertor's change event.
TEST_F(InfoViewTest, FollowsTheConvertorWithoutTheForm) {
  ref_ptr<AgingConvertor> convertor = new AgingConvertor;
  uint32_t value = 0;
  InfoView* view = build(createInfoView("Age", &value, convertor, 0, 0));
  EXPECT_STREQ(view->getShownText().c_str(), "seen 0");
  convertor->tick();
  convertor->tick();
  EXPECT_STREQ(view->getShownText().c_str(), "seen 2");
  // A view gone stops listening.
  views_.clear();
  // The test still holds the convertor, so the event can fire with the view gone; view must not be
  // used from here on. An empty listener list proves that the view took its subscription along.
  convertor->tick();
  EXPECT_TRUE(convertor->changed->empty());
}

TEST_F(InfoViewTest, ReadOnlyViewsNeverStopAFormAndAlwaysReload) {
  string text("before");
  bool on = true;
  InfoView* info = build(createTextInfoView("Name", &text));
  IndicatorView* indicator = build(createIndicatorView("Link", &on));
  // An indicator has no row label, so build() handed its createWidget() a null label.
  EXPECT_EQ(indicator->createLabel(frame->window), nullptr);
  ASSERT_TRUE(indicator->getIndicator());
  EXPECT_TRUE(indicator->getIndicator()->isOn());
  ref_ptr<ViewGroup> group = createViewGroup(nullptr);
  group->addView(info);
  group->addView(indicator);
  for (IView* v : {static_cast<IView*>(info), static_cast<IView*>(indicator)}) {
    EXPECT_TRUE(v->isValid());
    EXPECT_FALSE(v->isChanged());
    EXPECT_FALSE(v->isEnabled());
    // One enable() would lift a plain disable count back to enabled; these views must go on
    // answering false, as there is nothing to edit in them.
    v->enable();
    EXPECT_FALSE(v->isEnabled());
  }
  string title("kept");
  string message("kept");
  EXPECT_TRUE(group->validate(title, message, false));
  // Both variables change behind the views. The group's refresh passes over views that report a
  // change, so the new values appear only because these report none.
  text = string("after");
  on = false;
  group->refresh();
  EXPECT_STREQ(info->getShownText().c_str(), "after");
  EXPECT_FALSE(indicator->getIndicator()->isOn());
  group->store();
  EXPECT_STREQ(text.c_str(), "after");
}

TEST_F(InfoViewTest, FactoriesShowTheirValueTypes) {
  uint32_t address = htonl(0x0A000001);
  uint32_t zero = 0;
  uint32_t hex = 255;
  int32_t negative = -5;
  uint64_t big = 12345678901ull;
  uint32_t id = 2;
  ref_ptr<EntryEnum> entries = new EntryEnum;
  entries->add(1, "alpha");
  entries->add(2, "beta");
  struct Case {
    char const* name;
    InfoView* view;
    char const* shown;
  } const cases[] = {
      {"address", createAddressInfoView("Address", &address), "10.0.0.1"},
      {"hexadecimal", createIntegerInfoView("Mask", &hex, 16), "ff"},
      {"signed", createSignedInfoView("Offset", &negative), "-5"},
      {"64-bit", createNumberInfoView("Bytes", &big), "12345678901"},
      {"entry name", createEnumInfoView("Kind", &id, entries), "beta"},
      {"optional address set", createOptionalAddressInfoView("Address", &address), "10.0.0.1"},
      {"optional integer unset", createOptionalIntegerInfoView("Count", &zero, 10), ""},
  };
  // The table holds plain pointers to views without widgets; build() gives each its widget and
  // keeps it in views_ until the fixture goes.
  for (Case const& c : cases)
    EXPECT_STREQ(build(c.view)->getShownText().c_str(), c.shown) << c.name;
}

}  // namespace
