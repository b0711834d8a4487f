// Collapsible groups in a form on the headless display: whether a load opens them (presence flags
// first, then the open variable), their views disabled while closed and enabled once on opening,
// a click on the title marking the form changed until the next store, and a closed group
// storing its optional values as absent.
#include <gtest/gtest.h>

#include <string>

#include "ControlBench.h"
#include "form/FormTesting.h"
#include "gui/form/CollapsibleGroup.h"
#include "gui/form/Form.h"
#include "gui/view/EditViews.h"

namespace {

using namespace formtest;
namespace hl = platform::headless;

// The form lives in a real window of the headless display, so the title can be clicked at screen
// coordinates. Tests that run through a table of cases create a form of their own for each case
// and destroy its window themselves.
class CollapsibleGroupTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form_ = createForm(frame->window, nullptr, false);
    place(windowOf(form_.get()), Rect(0, 0, 400, 300));
  }
  void TearDown() override {
    // The window goes first, while the form is still referenced, and both go before the base class
    // takes down the frame they were created in.
    windowOf(form_.get())->destroy();
    form_ = nullptr;
    ControlTest::TearDown();
  }
  // A click on the middle of the group's title line.
  void clickTitle(CollapsibleGroup* group) {
    // The layout is brought up to date and pending work settled before the title's position is
    // read; otherwise the click could land where the title used to be.
    form_->getFormPane()->layout();
    settle();
    IWindow* titled = group->getTitledPane()->getWindow();
    // The click takes screen coordinates, so the point, 20 across and 5 down inside the titled
    // pane, is converted first.
    Point p = titled->clientToScreen(Point{20, 5});
    hl::click(p.x, p.y);
    settle();
  }

  ref_ptr<Form> form_;
};

TEST_F(CollapsibleGroupTest, ALoadOpensTheGroupWhenAValueInsideIsPresentOrTheVariableSaysSo) {
  // The fourth case shows which rule wins: the variable says closed, but one present value is
  // enough to open the group.
  struct Case {
    char const* what;
    bool firstPresent, secondPresent, hasOpenVariable, openVariable;
    bool open;
  } const cases[] = {
      {"nothing present, variable false", false, false, true, false, false},
      {"nothing present, variable true", false, false, true, true, true},
      {"nothing present, no variable", false, false, false, false, false},
      {"one value present", false, true, true, false, true},
      {"one value present, no variable", true, false, false, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<Form> form = createForm(frame->window, nullptr, false);
    // The form keeps pointers to these locals and reads them on load, so they are copies of the
    // constant case and have to live as long as the form is used.
    bool first = c.firstPresent, second = c.secondPresent, open = c.openVariable;
    uint32_t a = 1, b = 2;
    // A null variable is allowed: the group then opens on load only if a value inside is present.
    CollapsibleGroup* group = form->addCollapsibleGroup("Advanced", c.hasOpenVariable ? &open : nullptr);
    EXPECT_FALSE(group->isOpen()) << "a new group is closed";
    EditView* one = createIntegerView("One", &a, 10, 0, 100);
    EditView* two = createIntegerView("Two", &b, 10, 0, 100);
    group->addOptView(&first, one, "");
    group->addOptView(&second, two, "");
    EXPECT_FALSE(one->isEnabled()) << "views of a closed group are disabled";
    form->load();
    EXPECT_EQ(group->isOpen(), c.open);
    EXPECT_EQ(one->isEnabled(), c.open);
    EXPECT_EQ(two->isEnabled(), c.open);
    // Opening the group during a load is not the user's doing and must not mark the form as
    // changed.
    EXPECT_FALSE(form->isChanged());
    windowOf(form.get())->destroy();
  }
}

TEST_F(CollapsibleGroupTest, ClickingTheTitleTogglesAndMarksTheFormChangedUntilStored) {
  bool open = false;
  CollapsibleGroup* group = form_->addCollapsibleGroup("Advanced", &open);
  ref_ptr<RowView> inside = new RowView("inside", true, true);
  group->addView(inside, "");
  // The count starts at 0 and drops to -1 when the view is added to a closed group. One enabling
  // brings it back to 0; a second would show as 1.
  EXPECT_EQ(inside->count, -1);
  form_->load();
  EXPECT_FALSE(group->isOpen());
  clickTitle(group);
  EXPECT_TRUE(group->isOpen());
  EXPECT_EQ(inside->count, 0) << "enabled exactly once";
  EXPECT_TRUE(form_->isChanged());
  // The store writes the group's state into the variable and makes it the new unchanged state.
  ASSERT_TRUE(form_->apply(true));
  EXPECT_TRUE(open) << "the open state is stored";
  EXPECT_FALSE(form_->isChanged());
  clickTitle(group);
  EXPECT_FALSE(group->isOpen());
  EXPECT_EQ(inside->count, -1);
  EXPECT_TRUE(form_->isChanged());
  // Nothing was stored since the group was closed, so the variable is still true from the store
  // above, and the load opens the group again.
  form_->load();
  EXPECT_FALSE(form_->isChanged()) << "a load forgets the user's toggling";
  EXPECT_TRUE(group->isOpen()) << "and follows the stored variable";
}

TEST_F(CollapsibleGroupTest, StoringAClosedGroupStoresItsOptionalValuesAsAbsent) {
  // The flags firstStored and secondStored are what the presence variables should hold after the
  // store. A closed group turns both to false; an open one keeps each as it was loaded.
  struct Case {
    char const* what;
    bool firstPresent, secondPresent, hasOpenVariable;
    bool closeBeforeStore;
    bool firstStored, secondStored;
  } const cases[] = {
      {"closed with both values present", true, true, true, true, false, false},
      {"closed with one value present", false, true, true, true, false, false},
      {"closed, no open variable", true, false, false, true, false, false},
      {"open with one value present", true, false, true, false, true, false},
      {"open, no open variable", true, true, false, false, true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<Form> form = createForm(frame->window, nullptr, false);
    bool first = c.firstPresent, second = c.secondPresent, open = false;
    uint32_t a = 30, b = 40;
    CollapsibleGroup* group = form->addCollapsibleGroup("Advanced", c.hasOpenVariable ? &open : nullptr);
    group->addOptView(&first, createIntegerView("One", &a, 10, 0, 100), "");
    group->addOptView(&second, createIntegerView("Two", &b, 10, 0, 100), "");
    form->load();
    ASSERT_TRUE(group->isOpen()) << "a present value opens the group";
    // The load has just opened the group, so a single toggle closes it.
    if (c.closeBeforeStore)
      group->toggle();
    ASSERT_TRUE(form->apply(true));
    EXPECT_EQ(first, c.firstStored);
    EXPECT_EQ(second, c.secondStored);
    if (c.hasOpenVariable) {
      // The variable began as false while a present value opened the group, so a store with the
      // group left open has to turn it to true.
      EXPECT_EQ(open, !c.closeBeforeStore);
    }
    // Only the presence flags change. The values stay at 30 and 40 even when they are stored as
    // absent.
    EXPECT_EQ(a, 30u);
    EXPECT_EQ(b, 40u);

    // Reloaded after the store, the group opens only for what was stored as present, and the
    // views inside show the stored presence: opening and storing again keeps it.
    form->load();
    EXPECT_EQ(group->isOpen(), c.firstStored || c.secondStored);
    EXPECT_FALSE(form->isChanged());
    // A group that stayed closed would store absent values whatever its views hold. Opening it
    // first makes the second store use the presence the views took from the reload, so a view
    // still showing its old presence would turn the flag back to true.
    if (!group->isOpen())
      group->toggle();
    ASSERT_TRUE(form->apply(true));
    EXPECT_EQ(first, c.firstStored) << "after a reload";
    EXPECT_EQ(second, c.secondStored) << "after a reload";
    windowOf(form.get())->destroy();
  }
}

}  // namespace
