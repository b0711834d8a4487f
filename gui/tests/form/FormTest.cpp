// The form in a frame on the headless display: which rows a view becomes (wide rows, captions,
// views without windows), quiet and loud apply with the message box recorded through the dialog
// service, errorText, pages and columns, the views dropped with the outer window, and enable
// groups that enable and disable their dependents exactly once per change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarsBench.h"
#include "ControlBench.h"
#include "form/FormTesting.h"
#include "gui/form/EnableGroup.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindow.h"

namespace {

using namespace formtest;

// The window text of a label window, or "-" for none.
std::string labelText(IWindow* window) {
  // A row member may be missing, so null is a normal input here and gets its own mark. This keeps
  // "no window" apart from a label whose text is empty.
  if (!window)
    return "-";
  // The cast fails for a window whose control is no Label, and the text is then "?". The separator
  // shows up this way, as "-|-|?" in the expected rows.
  auto* label = dynamic_cast<Label*>(labelOf(window));
  return label ? label->getText().c_str() : "?";
}

// A row as "label|control|extra" by the members' texts.
std::string rowShape(FormRow const& row) {
  // A labelled row with a caption reads "a:|a widget|seconds". A wide row has only its extra
  // window and reads "-|-|a widget".
  return labelText(row.label) + "|" + labelText(row.control) + "|" + labelText(row.extra);
}

// The frame comes from the base fixture. Tests with one form keep it in form_, while tests that
// run a table of cases make a local form per case and destroy its window before the next one.
class FormTest : public guitest::ControlTest {
 protected:
  // A form without tabs filling the frame.
  Form* plainForm() {
    // form_ holds the reference, so the raw pointer handed out is good only until form_ is
    // assigned again. A second call in the same test would leave the first pointer without this
    // reference.
    form_ = createForm(frame->window, nullptr, false);
    return form_;
  }
  // Gives the form's outer window a size of 400 by 300. Tests that only read row texts do without
  // it, but those that compare rectangles must call it first.
  void show() {
    if (IWindow* outer = windowOf(form_.get()))
      place(outer, Rect(0, 0, 400, 300));
  }
  // Copies the texts in row order, so a failed comparison prints the whole pane and not just one
  // differing member.
  std::vector<std::string> shapes(FormPane* pane) {
    std::vector<std::string> out;
    for (FormRow const& row : pane->rows())
      out.push_back(rowShape(row));
    return out;
  }

  ref_ptr<Form> form_;
};

TEST_F(FormTest, EachViewBecomesTheRowItsWindowsAllow) {
  struct Case {
    char const* what;
    bool label;
    bool widget;
    char const* caption;
    char const* row;  // the pane's only row, or null for none
  } const cases[] = {
      {"label, widget and caption", true, true, "seconds", "a:|a widget|seconds"},
      {"label and widget", true, true, "", "a:|a widget|-"},
      // A caption stands only beside a labelled row.
      {"widget alone is wide, caption dropped", false, true, "seconds", "-|-|a widget"},
      {"label alone is wide", true, false, "seconds", "-|-|a:"},
      {"neither adds no row", false, false, "seconds", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<Form> form = createForm(frame->window, nullptr, false);
    ref_ptr<RowView> view = new RowView("a", c.label, c.widget);
    form->addView(view, c.caption);
    std::vector<std::string> rows = shapes(form->getFormPane());
    // A null row stands for an empty pane, which is not the same as one row without windows; that
    // would read "-|-|-".
    if (c.row) {
      EXPECT_EQ(rows, std::vector<std::string>{c.row});
    } else {
      EXPECT_TRUE(rows.empty());
    }
    // Windows or not, the view takes part in every pass of the form.
    form->load();
    // RowView is valid unless told otherwise, so apply reaches the store in all five cases,
    // including the one where the view made no window at all.
    EXPECT_TRUE(form->apply(true));
    EXPECT_EQ(view->loads, 1);
    EXPECT_EQ(view->stores, 1);
    // The form's window lives in the frame shared by all cases, so it is destroyed here before the
    // next case builds its own.
    windowOf(form.get())->destroy();
  }
}

TEST_F(FormTest, RowsAppendInOrderWithSeparatorsWideRowsAndGivenWidgets) {
  Form* form = plainForm();
  ref_ptr<RowView> first = new RowView("first", true, true);
  ref_ptr<RowView> given = new RowView("given", true, true);
  form->addView(first);
  form->addSeparator();
  // The label is created with the form's pane as its parent before it is handed over. addWideRow
  // then puts it in the extra place, with no label or control beside it.
  ref_ptr<Label> wide = createLabel(form->getFormPane(), "wide", false);
  form->addWideRow(wide);
  ref_ptr<Label> own = createLabel(form->getFormPane(), "own widget", false);
  // Only the widget is replaced: the row still takes its label from the view and reads "given:|own
  // widget|-".
  form->addViewWithWidget(given, own);
  std::vector<std::string> rows = shapes(form->getFormPane());
  EXPECT_EQ(rows,
            (std::vector<std::string>{"first:|first widget|-", "-|-|?", "-|-|wide", "given:|own widget|-"}));
  EXPECT_EQ(given->widgetsMade, 0) << "a view given its widget never makes its own";
  show();
  // The separator was added second, so it is row 1, and like a wide row it stands in the extra
  // place.
  Rect separator = form->getFormPane()->rows()[1].extra->getRect();
  EXPECT_EQ(separator.height(), 4);
  EXPECT_EQ(separator.left, 6) << "the form's pane has the margins 6, 6, 5, 5";
  // The gap of 6 is measured from the bottom of the row above, so the check does not depend on how
  // tall that row turns out to be.
  EXPECT_EQ(separator.top, form->getFormPane()->rows()[0].control->getRect().bottom + 6);
}

TEST_F(FormTest, ApplyValidatesFirstAndStoresNothingWhenAViewFails) {
  struct Case {
    char const* what;
    bool quiet;
    bool badEnabled;  // the invalid view is enabled (a disabled one is never checked)
    bool emptyText;   // the failing view describes its error with an empty text
    bool result;
    std::vector<std::string> boxes;
    char const* errorText;
  } const cases[] = {
      {"loud apply shows the first failure", false, true, false, false, {"title bad|text bad"}, "text bad"},
      {"quiet apply shows nothing", true, true, false, false, {}, "text bad"},
      {"an empty text shows no box", false, true, true, false, {}, ""},
      {"a disabled invalid view is not checked", false, false, false, true, {}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor installs the recorder as the dialog service, so it must exist before apply
    // runs. One per case means that seen starts empty, and being declared first it is destroyed
    // last, closing its boxes after the form's references are gone.
    RecordingDialogs dialogs;
    setTopWindow(frame->window);
    ref_ptr<Form> form = createForm(frame->window, nullptr, false);
    ref_ptr<RowView> good = new RowView("good", true, true);
    // The last argument makes the view invalid. It is added after the valid one, so a form that
    // checked and stored view by view would already have stored "good" before it met the failure.
    ref_ptr<RowView> bad = new RowView("bad", true, true, false);
    bad->silent = c.emptyText;
    // The fake's enable count is 0 while enabled and below that while disabled, so -1 puts the
    // view in the state that one disable() call leaves.
    if (!c.badEnabled)
      bad->count = -1;
    form->addView(good);
    form->addView(bad);
    form->load();
    EXPECT_EQ(form->apply(c.quiet), c.result);
    EXPECT_EQ(dialogs.seen, c.boxes);
    if (!c.boxes.empty()) {
      ASSERT_FALSE(dialogs.shown.empty());
      // The owner is asked for, not the parent, because a message box is a top-level window that
      // is owned by another one.
      EXPECT_EQ(GetWindow(dialogs.shown[0]->getWindow()->getHandle(), GW_OWNER), frame->window->getHandle())
          << "the box stands over the top window";
    }
    EXPECT_EQ(good->stores, c.result ? 1 : 0) << "nothing is stored unless everything is valid";
    // The focus moves in the quiet case too: quiet only suppresses the box. The disabled view is
    // not checked and so never takes it.
    EXPECT_EQ(bad->focused, !c.result && c.badEnabled) << "the failing view takes the focus";
    EXPECT_EQ(std::string(form->errorText().c_str()), c.errorText);
    windowOf(form.get())->destroy();
    // The top window is global state, so it is cleared before the next case or test can see this
    // one.
    setTopWindow(nullptr);
  }
}

TEST_F(FormTest, StoreWritesWithoutValidatingAndIsChangedFollowsTheViews) {
  Form* form = plainForm();
  ref_ptr<RowView> bad = new RowView("bad", true, true, false);
  form->addView(bad);
  form->load();
  EXPECT_FALSE(form->isChanged());
  // Setting the flag on the view alone is enough to turn the form's answer, so the form asks its
  // views and needs no call to tell it of the change.
  bad->changed = true;
  EXPECT_TRUE(form->isChanged());
  form->refresh();
  EXPECT_EQ(bad->loads, 1) << "refresh keeps a changed view's input";
  // The view is invalid, so apply would refuse here. store() skips the check and writes at once.
  form->store();
  EXPECT_EQ(bad->stores, 1);
}

TEST_F(FormTest, PagesTakeRowsAndNextColumnFollowsTheLatestGrid) {
  form_ = createForm(frame->window, nullptr, true);
  Form* form = form_;
  EXPECT_EQ(form->getFormPane(), nullptr) << "a tabbed form has no pane before its first page";
  form->nextColumn();
  EXPECT_EQ(form->getFormPane(), nullptr) << "no multi-column page: nothing happens";
  form->addPage("One", 1);
  FormPane* one = form->getFormPane();
  form->addView(new RowView("a", true, true));
  form->nextColumn();
  EXPECT_EQ(form->getFormPane(), one) << "still no multi-column page";
  form->addPage("Two", 2);
  FormPane* left = form->getFormPane();
  form->addView(new RowView("b", true, true));
  // Moves on inside page "Two": rows added from here on go to a new pane beside the left one.
  form->nextColumn();
  FormPane* right = form->getFormPane();
  form->addView(new RowView("c", true, true));
  form->addPage("Three", 1);
  FormPane* three = form->getFormPane();
  form->addView(new RowView("d", true, true));
  // A later one-column page leaves the grid where it was.
  form->nextColumn();
  // "Two" was added with 2 columns, yet this call yields a third pane, distinct from the right one
  // and with the same grid as its parent.
  FormPane* third = form->getFormPane();
  form->addView(new RowView("e", true, true));

  EXPECT_EQ(shapes(one), std::vector<std::string>{"a:|a widget|-"});
  EXPECT_EQ(shapes(left), std::vector<std::string>{"b:|b widget|-"});
  EXPECT_EQ(shapes(right), std::vector<std::string>{"c:|c widget|-"});
  EXPECT_EQ(shapes(three), std::vector<std::string>{"d:|d widget|-"});
  EXPECT_EQ(shapes(third), std::vector<std::string>{"e:|e widget|-"});
  TabbedPane* tabs = form->getTabbedPane();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->getTabCount(), 3);
  // A page with several columns has a grid window between its panes and the tabs, while the pane
  // of a one-column page is a direct child of the tabs, as the checks below show for "Three".
  IWindow* grid = left->getWindow()->getParent();
  EXPECT_NE(grid, windowOf(static_cast<IWindowHandler*>(tabs)));
  EXPECT_EQ(right->getWindow()->getParent(), grid);
  EXPECT_EQ(third->getWindow()->getParent(), grid);
  EXPECT_EQ(three->getWindow()->getParent(), windowOf(static_cast<IWindowHandler*>(tabs)));
  EXPECT_EQ(windowOf(form), windowOf(static_cast<IWindowHandler*>(tabs)))
      << "the form answers the tabbed pane's window";
  EXPECT_EQ(form->getInterface(iid::form), static_cast<void*>(form));

  show();
  // Pages are counted from 0, so this selects "Two" and hides the pane of "One".
  form->selectPage(1);
  settle();
  Rect l = left->getWindow()->getRect(), r = right->getWindow()->getRect();
  EXPECT_TRUE(left->getWindow()->isVisible());
  EXPECT_FALSE(one->getWindow()->isVisible());
  EXPECT_EQ(l.top, r.top) << "the columns stand side by side";
  EXPECT_LT(l.right, r.left);
}

TEST_F(FormTest, TheOuterWindowTakesTheViewsWithIt) {
  Form* form = plainForm();
  ref_ptr<RowView> view = new RowView("a", true, true);
  form->addView(view);
  // Taken while both the form and this test hold the view. Only a drop is checked later, so the
  // test does not rely on how many references the form keeps.
  int32_t held = view->refCount();
  windowOf(form)->destroy();
  settle();
  EXPECT_LT(view->refCount(), held) << "the form's group let the view go";
  form->load();
  form->store();
  // With its views gone the form has nothing that could fail, so even an apply that is not quiet
  // succeeds. The Form object itself is still alive through form_.
  EXPECT_TRUE(form->apply(false));
  EXPECT_EQ(view->loads, 0);
  EXPECT_EQ(view->stores, 0);
}

TEST_F(FormTest, EnableGroupsSwitchTheirDependentsOncePerChange) {
  // The two condition views are never added to the form. The group learns of them through their
  // change events alone.
  ref_ptr<ChoiceStub> kind = new ChoiceStub(0);
  ref_ptr<CheckStub> use = new CheckStub(false);
  ref_ptr<RowView> before = new RowView("before", true, true);
  Form* form = plainForm();
  EnableGroup* empty = form->newEnableGroup();
  form->addDependentView(before, empty, "");
  EXPECT_EQ(before->count, 0) << "a group without conditions holds";

  EnableGroup* group = form->newEnableGroup();
  ref_ptr<RowView> early = new RowView("early", true, true);
  form->addDependentView(early, group, "");
  group->addBoolCondition(use, true);
  EXPECT_EQ(early->count, -1) << "a condition that fails disables the dependents at once";
  ref_ptr<RowView> late = new RowView("late", true, true);
  form->addDependentView(late, group, "");
  EXPECT_EQ(late->count, -1) << "a dependent added while the group is off is disabled at once";
  // From here the group needs both conditions. The choice is still 0, so checking the box alone,
  // as the first step does, must not switch it on.
  group->addChoiceCondition(kind, [](uint32_t v) { return v == 1 || v == 2; });

  // The steps build on each other: each starts from the state that the one before left, so they
  // cannot be reordered or run singly.
  struct Step {
    char const* what;
    std::function<void()> act;
    int count;  // the dependents' enable count afterwards
  } const steps[] = {
      {"check on, choice still 0", [&] { use->set(true); }, -1},
      {"choice 1: both hold", [&] { kind->set(1); }, 0},
      {"choice 2: still both, no second enable", [&] { kind->set(2); }, 0},
      {"the same value again", [&] { kind->set(2); }, 0},
      {"the choice view disabled", [&] { kind->disable(); }, -1},
      {"and enabled again", [&] { kind->enable(); }, 0},
      {"check off", [&] { use->set(false); }, -1},
      {"choice 3 while off: no second disable", [&] { kind->set(3); }, -1},
      {"check on, choice 3 fails", [&] { use->set(true); }, -1},
      {"choice 1", [&] { kind->set(1); }, 0},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // An exact count is compared because isEnabled would hide a doubled call: a second enable
    // would give 1 here and a second disable -2.
    EXPECT_EQ(early->count, step.count);
    EXPECT_EQ(late->count, step.count);
    EXPECT_EQ(group->getState(), step.count == 0);
  }
  EXPECT_EQ(before->count, 0);
}

TEST_F(FormTest, GroupsChainedThroughADisabledViewFollowAtOnce) {
  // outer enables "use" while the choice is 1; inner enables "target" while "use" is checked.
  ref_ptr<ChoiceStub> kind = new ChoiceStub(1);
  ref_ptr<CheckStub> use = new CheckStub(true);
  ref_ptr<RowView> target = new RowView("target", true, true);
  Form* form = plainForm();
  EnableGroup* outer = form->newEnableGroup();
  EnableGroup* inner = form->newEnableGroup();
  outer->addChoiceCondition(kind, [](uint32_t v) { return v == 1; });
  // "use" is a dependent of the outer group and the condition of the inner one, which is what
  // links the two.
  outer->addDependent(use);
  inner->addBoolCondition(use, true);
  inner->addDependent(target);
  EXPECT_EQ(target->count, 0);
  // The choice no longer fits, so outer disables "use". That fires the change event of "use", and
  // inner then disables "target", all within this one call. "use" stays checked throughout, so
  // only its being disabled can break the condition.
  kind->set(2);
  EXPECT_EQ(use->count, -1);
  EXPECT_EQ(target->count, -1) << "a disabled check view's condition does not hold";
  kind->set(1);
  EXPECT_EQ(use->count, 0);
  EXPECT_EQ(target->count, 0);
}

// A dependent whose enabling flips its own group back: every disable still meets one enable.
TEST_F(FormTest, AGroupFlippedByItsOwnDependentStaysBalanced) {
  ref_ptr<CheckStub> use = new CheckStub(false);
  Form* form = plainForm();
  EnableGroup* group = form->newEnableGroup();
  group->addBoolCondition(use, true);
  ref_ptr<CheckStub> flipper = new CheckStub(false);
  ref_ptr<RowView> after = new RowView("after", true, true);
  group->addDependent(flipper);
  // This dependent has no part in the flip. It shows that one which did not cause the change is
  // left balanced as well.
  group->addDependent(after);
  // Once enabled, the flipper unchecks the condition's box from inside the group's walk.
  ref_ptr<EventListener> flip = new guitest::FunctionListener([&](IEvent*) {
    // The flipper fires its change event when it is disabled too, so the guard limits the flip to
    // the moment of enabling.
    if (flipper->isEnabled())
      use->set(false);
  });
  ref_ptr<Subscription> subscription = subscribe(flipper->change, flip);
  // The group goes on and off again inside this one call, so both dependents must end where they
  // began, at -1.
  use->set(true);
  EXPECT_FALSE(group->getState());
  EXPECT_EQ(flipper->count, -1);
  EXPECT_EQ(after->count, -1);
  // Without the subscription the flip no longer happens, so the same check now sticks. Counts of
  // exactly 0 afterwards show that the nested change left no surplus call behind.
  subscription = nullptr;
  use->set(true);
  EXPECT_EQ(flipper->count, 0);
  EXPECT_EQ(after->count, 0);
}

}  // namespace
