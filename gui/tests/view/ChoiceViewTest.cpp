// Choice views on the headless display: check and negation boxes, the combo view's recheck of a
// late text, the enumeration combo over a missing id (shown, kept on store, reloaded when the
// entry arrives, never while the list is open), and a pair of edit views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "ViewTesting.h"
#include "base/MemberListener.h"
#include "gui/view/CheckView.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/NotView.h"
#include "gui/view/PairView.h"
#include "gui/window/WindowEvents.h"
#include "platform/WinControls.h"

namespace {

namespace hl = platform::headless;
using namespace viewtest;

// Counts the firings of a source.
class Counter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

class ChoiceViewTest : public guitest::ControlTest {
 protected:
  // Builds the view's widget in the frame with a recording caption as its label, places it and
  // loads it.
  IWindow* build(IView* view, Rect const& where = Rect(10, 10, 250, 34)) {
    views_.push_back(view);
    caption_ = new FakeCaption;
    // As a form does: the row's label is a ViewLabel, which views sharing the row join.
    label_ = viewLabelOf(caption_);
    IBase* widget = view->createWidget(frame->window, label_);
    if (!widget)
      return nullptr;
    auto* window = static_cast<IWindow*>(widget->getInterface(iid::window));
    place(window, where);
    view->load();
    settle();
    return window;
  }
  // Whether any pixel of the window shows exactly this colour.
  static bool shows(IWindow* window, Color colour) {
    Rect r = window->getClientRect();
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if ((hl::pixel(window->getHandle(), x, y) & 0xFFFFFF) == colour.colorRef())
          return true;
      }
    }
    return false;
  }
  // The list's extended interface: Down opens it, then the key moves and Enter chooses.
  static void choose(IWindow* combo, int key) {
    combo->setFocus();
    hl::pressKey(VK_DOWN);
    settle();
    hl::pressKey(key);
    hl::pressKey(VK_RETURN);
    settle();
  }
  // Opens the list (Down) or closes it without a choice (Escape).
  static void drop(IWindow* combo, bool open) {
    combo->setFocus();
    hl::pressKey(open ? VK_DOWN : VK_ESCAPE);
    settle();
  }
  static void clickAt(IWindow* window, int x, int y) {
    Point p = window->clientToScreen(Point{x, y});
    hl::click(p.x, p.y);
    settle();
  }

  std::vector<ref_ptr<IView>> views_;
  ref_ptr<FakeCaption> caption_;
  ref_ptr<ViewLabel> label_;
};

TEST_F(ChoiceViewTest, ACheckViewIsBlueOnceToggledAndGreyWhileDisabled) {
  bool flag = true;
  ref_ptr<CheckView> view = createCheckView("Enabled", &flag);
  ref_ptr<Counter> changes = new Counter;
  view->changeEvent()->addListener(changes);
  EXPECT_EQ(view->createLabel(frame->window), nullptr);
  IWindow* box = build(view);
  ASSERT_TRUE(box);
  EXPECT_EQ(changes->count, 1);  // the load
  EXPECT_TRUE(view->getValue());
  EXPECT_EQ(boolViewOf(view), static_cast<IBoolView*>(view.get()));
  EXPECT_FALSE(shows(box, blue));
  struct Step {
    char const* action;
    bool value, changed, blueShown, greyShown;
    int changes;
  } const steps[] = {
      {"click", false, true, true, false, 2},
      {"click", true, true, true, false, 3},  // back to the loaded value, still changed
      {"disable", true, true, false, true, 4},
      {"disable", true, true, false, true, 4},  // counted: no second event
      {"enable", true, true, false, true, 4},
      {"enable", true, true, true, false, 5},
      {"store", true, false, false, false, 5},
  };
  for (Step const& step : steps) {
    std::string action = step.action;
    if (action == "click") {
      clickAt(box, 6, 8);
    } else if (action == "disable") {
      view->disable();
    } else if (action == "enable") {
      view->enable();
    } else {
      flag = false;
      view->store();
    }
    settle();
    EXPECT_EQ(view->getValue(), step.value) << action;
    EXPECT_EQ(view->isChanged(), step.changed) << action;
    EXPECT_EQ(shows(box, blue), step.blueShown) << action;
    EXPECT_EQ(shows(box, grey()), step.greyShown) << action;
    EXPECT_EQ(changes->count, step.changes) << action;
  }
  EXPECT_TRUE(flag);
  view->changeEvent()->removeListener(changes);
}

TEST_F(ChoiceViewTest, ANotViewWithoutALabelColoursItsOwnBox) {
  bool negate = false;
  ref_ptr<NotView> view = createNotView(&negate, nullptr);
  EXPECT_EQ(view->createLabel(frame->window), nullptr);
  IBase* pane = view->createWidget(frame->window, nullptr);
  ASSERT_TRUE(pane);
  ASSERT_TRUE(view->getViewLabel());
  EXPECT_EQ(view->getViewLabel()->getLabel(), static_cast<IBase*>(view->getBox()));
  place(static_cast<IWindow*>(pane->getInterface(iid::window)), Rect(10, 10, 60, 30));
  view->load();
  clickAt(view->getBox()->getWindow(), 6, 8);
  EXPECT_TRUE(view->isChanged());
  EXPECT_TRUE(view->getValue());
  view->store();
  EXPECT_TRUE(negate);
  EXPECT_FALSE(view->isChanged());
}

TEST_F(ChoiceViewTest, ANotViewStandsInFrontOfItsInnerViewAndSharesItsLabel) {
  bool negate = true;
  uint32_t port = 80;
  EditView* inner = createIntegerView("Port", &port, 10, 0, 65535);
  ref_ptr<NotView> view = createNotView(&negate, inner);
  ref_ptr<IBase> label = view->createLabel(frame->window);
  ASSERT_TRUE(viewLabelOf(label));
  IBase* pane = view->createWidget(frame->window, label);
  ASSERT_TRUE(pane);
  EXPECT_EQ(view->getViewLabel(), viewLabelOf(label));
  EXPECT_EQ(inner->getViewLabel(), view->getViewLabel());
  place(static_cast<IWindow*>(pane->getInterface(iid::window)), Rect(10, 10, 200, 34));
  view->load();
  EXPECT_TRUE(view->getBox()->isChecked());
  EXPECT_EQ(inner->getEdit()->getText(), string("80"));
  // The box stands before the edit.
  EXPECT_LT(view->getBox()->getWindow()->getRect().left, inner->getEdit()->getWindow()->getRect().left);
  inner->getEdit()->getWindow()->setFocus();
  inner->getEdit()->setSelection(0, -1);
  hl::typeChars(u"8x");
  settle();
  EXPECT_FALSE(view->isValid());
  EXPECT_TRUE(view->isChanged());
  string title;
  string text;
  view->describeError(title, text, false);
  EXPECT_STREQ(text.c_str(), "Error in Port - decimal number in range [0;65535] expected");
  view->disable();
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_FALSE(view->getBox()->isEnabled());
  view->enable();
  EXPECT_TRUE(inner->isEnabled());
  EXPECT_TRUE(view->getBox()->isEnabled());
}

TEST_F(ChoiceViewTest, AComboViewRechecksATextThatArrivesAfterTheSelection) {
  uint32_t value = 5;
  ref_ptr<EntryEnum> entries = new EntryEnum;
  entries->add(10, "ten");
  ref_ptr<ComboView> view = createEnumNumberComboView("Count", &value, entries, 10, 0, 100, false);
  IWindow* combo = build(view);
  ASSERT_TRUE(combo);
  ref_ptr<Counter> changes = new Counter;
  view->changeEvent()->addListener(changes);
  EXPECT_FALSE(view->isChanged());
  EXPECT_EQ(view->getValue(), 5u);
  // The selection is announced while the text still reads as loaded: the row is marked at once
  // and looked at again when the loop is idle.
  WindowEvent announced(static_cast<Window*>(combo), WM_COMMAND, CBN_SELENDOK);
  getWindowEvents()->fire(static_cast<Window*>(combo), WM_COMMAND, CBN_SELENDOK, &announced);
  EXPECT_TRUE(view->recheckPending());
  EXPECT_EQ(changes->count, 1);
  // The late text: invalid, seen only by the recheck.
  combo->setText("500");
  settle();
  EXPECT_FALSE(view->recheckPending());
  EXPECT_EQ(changes->count, 2);
  EXPECT_FALSE(view->isValid());
  EXPECT_STREQ(colourName(caption_->colour()), "red");
  string title;
  string text;
  view->describeError(title, text, false);
  EXPECT_STREQ(title.c_str(), "Error in Count");
  // Refused text never reaches the variable.
  view->store();
  EXPECT_EQ(value, 5u);
  view->changeEvent()->removeListener(changes);
}

TEST_F(ChoiceViewTest, AComboViewChecksTypedText) {
  struct Case {
    std::u16string typed;
    bool valid;
    uint32_t stored;
    uint32_t choice;
  } const cases[] = {
      {u"42", true, 42, 42},
      {u"ten", true, 10, 10},
      {u"101", false, 5, 101},
      {u"4z", false, 5, 4},
  };
  for (Case const& c : cases) {
    uint32_t value = 5;
    ref_ptr<EntryEnum> entries = new EntryEnum;
    entries->add(10, "ten");
    ComboView* view = createEnumNumberComboView("Count", &value, entries, 10, 0, 100, false);
    IWindow* combo = build(view);
    ASSERT_TRUE(combo);
    combo->setFocus();
    combo->sendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    settle();
    hl::typeChars(c.typed);
    settle();
    EXPECT_EQ(view->isValid(), c.valid);
    EXPECT_TRUE(view->isChanged());
    EXPECT_EQ(view->getValue(), c.choice);
    view->store();
    EXPECT_EQ(value, c.stored);
    combo->destroy();
    settle();
  }
  // A text combo is no number: reading its text into one would write over it.
  string name("x");
  ref_ptr<ComboView> text = createTextComboView("Name", &name, nullptr);
  build(text);
  EXPECT_EQ(text->getValue(), 0u);
}

class EnumComboViewTest : public ChoiceViewTest {
 protected:
  void SetUp() override {
    ChoiceViewTest::SetUp();
    entries_ = new EntryEnum;
    entries_->add(1, "alpha");
    entries_->add(2, "beta");
    entries_->add(3, "gamma");
  }
  std::string shown(EnumComboView* view) { return view->getCombo()->getText().c_str(); }
  ref_ptr<EntryEnum> entries_;
};

TEST_F(EnumComboViewTest, AnEntryIsShownAndAPickIsStored) {
  uint32_t kind = 2;
  ref_ptr<EnumComboView> view = createEnumComboView("Kind", &kind, entries_, false);
  IWindow* combo = build(view);
  ASSERT_TRUE(combo);
  EXPECT_EQ(shown(view), "beta");
  EXPECT_FALSE(view->isMissing());
  EXPECT_FALSE(view->isChanged());
  EXPECT_EQ(choiceViewOf(view)->getValue(), 2u);
  choose(combo, VK_DOWN);
  EXPECT_EQ(shown(view), "gamma");
  EXPECT_TRUE(view->isChanged());
  EXPECT_STREQ(colourName(caption_->colour()), "blue");
  // Picking the stored entry again leaves the row changed.
  choose(combo, VK_UP);
  EXPECT_EQ(shown(view), "beta");
  EXPECT_TRUE(view->isChanged());
  choose(combo, VK_DOWN);
  view->store();
  EXPECT_EQ(kind, 3u);
  EXPECT_FALSE(view->isChanged());
}

TEST_F(EnumComboViewTest, AMissingIdIsKeptAndShownOnceItsEntryArrives) {
  struct Case {
    char const* name;
    bool pick;     // the user picks the next entry before storing
    bool arrives;  // the entry 7 is added
    bool dropped;  // while the list is open
    std::string shownAfter;
    bool missingAfter;
    char const* colourAfter;
    uint32_t stored;
  } const cases[] = {
      // No entry is shown (the field reads "(unknown)"), nothing counts as changed, and storing
      // keeps the id the user never replaced.
      {"missing then stored", false, false, false, "", true, "window text", 7},
      {"the user picks", true, false, false, "alpha", false, "blue", 1},
      {"the entry arrives", false, true, false, "delta", false, "window text", 7},
      {"an open list is not reloaded", false, true, true, "", true, "window text", 7},
  };
  for (Case const& c : cases) {
    uint32_t kind = 7;
    uint32_t shownId = 0;
    ref_ptr<EntryEnum> entries = new EntryEnum;
    entries->add(1, "alpha");
    entries->add(2, "beta");
    EnumComboView* view = createEnumComboView("Kind", &kind, entries, false);
    IWindow* combo = build(view);
    ASSERT_TRUE(combo) << c.name;
    EXPECT_EQ(shown(view), "") << c.name;
    EXPECT_FALSE(view->getCombo()->getSelectedId(&shownId)) << c.name;
    EXPECT_TRUE(view->isMissing()) << c.name;
    EXPECT_FALSE(view->isChanged()) << c.name;
    EXPECT_TRUE(view->isValid()) << c.name;
    if (c.pick)
      choose(combo, VK_DOWN);
    if (c.dropped) {
      drop(combo, true);
      ASSERT_TRUE(view->getCombo()->isDroppedDown()) << c.name;
    }
    if (c.arrives) {
      entries->add(7, "delta");
      settle();
    }
    EXPECT_EQ(shown(view), c.shownAfter) << c.name;
    EXPECT_EQ(view->isMissing(), c.missingAfter) << c.name;
    EXPECT_STREQ(colourName(caption_->colour()), c.colourAfter) << c.name;
    if (c.dropped)
      drop(combo, false);
    view->store();
    EXPECT_EQ(kind, c.stored) << c.name;
    combo->destroy();
    settle();
  }
}

TEST_F(EnumComboViewTest, ARefreshReloadsAMissingIdThatHasArrived) {
  uint32_t kind = 7;
  ref_ptr<EnumComboView> view = createEnumComboView("Kind", &kind, entries_, false);
  IWindow* combo = build(view);
  ASSERT_TRUE(combo);
  drop(combo, true);
  ASSERT_TRUE(view->getCombo()->isDroppedDown());
  entries_->add(7, "delta");
  settle();
  EXPECT_TRUE(view->isMissing());
  drop(combo, false);
  view->refresh();
  EXPECT_EQ(shown(view), "delta");
  EXPECT_FALSE(view->isMissing());
  EXPECT_FALSE(view->isChanged());
}

TEST_F(ChoiceViewTest, APairReportsTheErrorOfItsFirstInvalidView) {
  struct Case {
    std::u16string first, second;
    char const* error;  // null when valid
  } const cases[] = {
      {u"1x", u"2x", "Error in From - decimal number in range [0;100] expected"},
      {u"1", u"2x", "Error in To - decimal number in range [0;50] expected"},
      {u"1", u"2", nullptr},
  };
  for (Case const& c : cases) {
    uint32_t from = 0;
    uint32_t to = 0;
    EditView* first = createIntegerView("From", &from, 10, 0, 100);
    EditView* second = createIntegerView("To", &to, 10, 0, 50);
    PairView* pair = createPairView(first, second, "-");
    IWindow* pane = build(pair);
    ASSERT_TRUE(pane);
    // Both report through the one label, left and right of the separator.
    EXPECT_EQ(first->getViewLabel(), second->getViewLabel());
    EXPECT_LT(first->getEdit()->getWindow()->getRect().right, second->getEdit()->getWindow()->getRect().left);
    for (auto [view, typed] : {std::pair{first, c.first}, std::pair{second, c.second}}) {
      view->getEdit()->getWindow()->setFocus();
      view->getEdit()->setSelection(0, -1);
      settle();
      hl::typeChars(typed);
      settle();
    }
    EXPECT_EQ(pair->isValid(), c.error == nullptr);
    EXPECT_TRUE(pair->isChanged());
    if (c.error) {
      string title;
      string text;
      pair->describeError(title, text, false);
      EXPECT_STREQ(text.c_str(), c.error);
    }
    pair->disable();
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(pair->isEnabled());
    pane->destroy();
    settle();
  }
}

}  // namespace
