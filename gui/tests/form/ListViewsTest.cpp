// List and optional views in a form on the headless display, pressed with injected clicks: the
// tail row and the label on the first visible row, the buttons' states and strips per minimum
// and maximum, 35 elements into a maximum of 30, store in row order after a removal, one refit
// per load, and an OptView's add and remove rows.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "common/convert/NumberConvertors.h"
#include "gui/form/Form.h"
#include "gui/view/EditViews.h"
#include "gui/view/MultiView.h"
#include "gui/view/OptView.h"
#include "gui/window/WindowClasses.h"

namespace {

namespace hl = platform::headless;

// A top-level window that counts the size questions a refit asks and lays the form over its
// whole client area.
class ListHost : public RefCountedAs<IWindowHandler> {
 public:
  // A hint of unboundedSize or more is the question for the largest size and is answered with no
  // limit. Any other hint gets an empty Point. Both kinds are counted, so one refit adds 2.
  Point getPreferredSize(int, int heightHint) override {
    ++asked;
    return heightHint >= unboundedSize ? Point{unboundedSize, unboundedSize} : Point{};
  }
  bool isTopLevel() const override { return true; }
  // The inner window is looked up on each call because newForm() replaces the form while the host
  // stays.
  void layout() override {
    if (IWindow* inner = windowOf(form.get()))
      inner->setRect(nullptr, window->getClientRect(), 0);
  }
  ref_ptr<Window> window;
  ref_ptr<Form> form;
  int asked = 0;
};

// The lists stand in a popup of their own and not in the base's frame, so the host's counter sees
// only the refits of the form under test.
class ListViewsTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    host_ = new ListHost;
    host_->window = createCanvasWindow(nullptr, host_, WS_POPUP | WS_VISIBLE, 0, false, false);
    // The popup is 400 by 600 and starts at 50, 50 on the screen, so client and screen coordinates
    // differ and clicks have to be converted.
    host_->window->setRect(nullptr, Rect(50, 50, 450, 650), 0);
    host_->form = createForm(host_->window, nullptr, false);
    // The window got its size before the form existed, so the form has to be laid out by hand
    // once.
    host_->layout();
    settle();
  }
  // The window goes first, and its pending messages are worked off while the host and the form are
  // still referenced. The base is torn down last.
  void TearDown() override {
    host_->window->destroy();
    settle();
    host_->form = nullptr;
    host_ = nullptr;
    ControlTest::TearDown();
  }
  Form* form() { return host_->form; }
  // Replaces the form by an empty one.
  void newForm() {
    // The old window is destroyed before the new form is made, so the host never holds two. List
    // pointers taken from the old form must not be used after this.
    if (IWindow* old = windowOf(host_->form.get()))
      old->destroy();
    host_->form = createForm(host_->window, nullptr, false);
    host_->layout();
    settle();
  }
  FormPane* pane() { return form()->getFormPane(); }
  void relayout() {
    pane()->layout();
    settle();
  }
  // The pane's rows as one letter each: "t" the tail, "e" an element, "-" another; upper case
  // while the row holds the label, "." for a row that is hidden.
  std::string rowsOf(MultiView* list) {
    // For example ".Ee" is a hidden tail, a first element that holds the label and a second one
    // without it.
    std::string out;
    for (FormRow const& row : pane()->rows()) {
      char c = '-';
      // Rows are told apart by their window, not by their position, so the letters stay right when
      // elements are inserted or removed.
      if (row.control.get() == list->tailRow()->getWindow())
        c = 't';
      for (auto const& e : list->elements())
        if (row.control.get() == e.row->getWindow())
          c = 'e';
      // Hidden wins over labelled: a hidden row reads "." even if it has a label, so an upper-case
      // letter means a label that stands on a visible row.
      if (row.control && !row.control->hasVisibleStyle())
        c = '.';
      else if (row.label)
        c = char(c - 'a' + 'A');
      out += c;
    }
    return out;
  }
  static std::string strips(MultiView* list) {
    std::string out;
    // Gives the strips in element order with blanks between them, such as "317 317" for two
    // elements.
    for (auto const& e : list->elements())
      out += (out.empty() ? "" : " ") + std::to_string(e.strip);
    return out;
  }
  // Whether the list's row label shows pure red pixels, read back from the window's surface.
  bool labelShowsRed(MultiView* list) {
    relayout();
    IWindow* window = windowOf(list->getViewLabel()->getLabel());
    // The pixels are read from the surface, so the label must be repainted and the messages
    // settled first. Otherwise the colour from before the last change could be read.
    window->invalidate(true);
    settle();
    HDC dc = GetDC(window->getHandle());
    Rect r = window->getClientRect();
    bool red = false;
    // The search ends at the first pure red pixel. The comparison is exact, so shades blended at
    // the edges of letters do not count.
    for (int y = 0; y < r.bottom && !red; ++y)
      for (int x = 0; x < r.right && !red; ++x)
        red = GetPixel(dc, x, y) == RGB(255, 0, 0);
    ReleaseDC(window->getHandle(), dc);
    return red;
  }
  // Clicks button i of the buttons (0 remove, 1 insert).
  void press(IconButtons* buttons, int i) {
    // An earlier press may have added, hidden or moved rows, so the layout is brought up to date
    // before the button's place is read.
    relayout();
    Rect r = buttons->buttonRect(i);
    // buttonRect is relative to the buttons' window while the click takes screen coordinates, so
    // the middle of the button is converted.
    Point p = buttons->getWindow()->clientToScreen(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    hl::click(p.x, p.y);
    settle();
  }
  // For example numbers(100, 3) gives 100, 101, 102.
  static std::vector<uint32_t> numbers(uint32_t from, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i)
      out.push_back(from + i);
    return out;
  }
  // The toolkit's vector is a type of its own, so the tests convert on the way in and use
  // fromVector on the way out to compare with std::vector.
  static vector<uint32_t> toVector(std::vector<uint32_t> const& values) {
    vector<uint32_t> out;
    for (uint32_t v : values)
      out.push_back(v);
    return out;
  }
  static std::vector<uint32_t> fromVector(vector<uint32_t> const& values) {
    return std::vector<uint32_t>(values.begin(), values.end());
  }
  // The view works on the caller's vector through the pointer, and apply writes back into it, so
  // the vector must live as long as the list is used. The convertor takes decimal numbers from 0
  // to 65535, the range the error text names.
  MultiView* numberList(vector<uint32_t>* values, uint32_t minimum, uint32_t maximum) {
    MultiView* list = createU32MultiEditView("Ports", values, newIntegerConvertor(10, 0, 65535, 0xFFFFFFFF),
                                             minimum, maximum);
    form()->addView(list);
    return list;
  }

  ref_ptr<ListHost> host_;
};

TEST_F(ListViewsTest, TheLabelStandsOnTheFirstVisibleRow) {
  vector<uint32_t> values;
  MultiView* list = numberList(&values, 0, 30);
  form()->load();
  EXPECT_EQ(rowsOf(list), "T");
  ASSERT_NE(list->tailButtons(), nullptr);
  // Button 1 inserts. With no element yet, the tail row's buttons are the only ones there are to
  // press.
  press(list->tailButtons(), 1);
  EXPECT_EQ(rowsOf(list), ".E") << "the first element hides the tail and takes the label";
  press(list->elements()[0].buttons, 1);
  EXPECT_EQ(rowsOf(list), ".Ee");
  // Removing the first of two moves the label to the next element.
  press(list->elements()[0].buttons, 0);
  EXPECT_EQ(rowsOf(list), ".E");
  press(list->elements()[0].buttons, 0);
  EXPECT_EQ(rowsOf(list), "T") << "removing the last element brings the tail back";
  // The list is as empty as when it was loaded, yet it still counts as changed after the
  // insertions and removals.
  EXPECT_TRUE(list->isChanged());
  // With a minimum of 0 an empty list is allowed.
  EXPECT_TRUE(list->isValid());
}

TEST_F(ListViewsTest, ButtonsFollowTheCountBetweenMinimumAndMaximum) {
  struct Case {
    char const* what;
    uint32_t minimum, maximum, loaded;
    char const* strips;  // after load
    int pressInsertOn;   // -1 for none
    char const* after;   // strips after the insert
    bool validAfter;
  } const cases[] = {
      {"one of 1 to 2", 1, 2, 1, "316", 0, "317 317", true},
      {"equal minimum and maximum", 2, 2, 2, "324 324", -1, "324 324", true},
      {"no minimum, room left", MultiView::noMinimum, 3, 1, "315", 0, "315 315", true},
      {"below the minimum", 3, 5, 1, "316", 0, "316 316", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own form, or the lists of earlier cases would still stand in the pane.
    newForm();
    vector<uint32_t> values = toVector(numbers(100, c.loaded));
    MultiView* list = numberList(&values, c.minimum, c.maximum);
    form()->load();
    EXPECT_EQ(strips(list), c.strips);
    // With -1 nothing is pressed, and the table gives the same strips for before and after.
    if (c.pressInsertOn >= 0)
      press(list->elements()[unsigned(c.pressInsertOn)].buttons, 1);
    // All elements are compared, not just the new one: in the first case the insertion brings the
    // count from 1 to 2, the maximum, and the strip of the old element changes with it.
    EXPECT_EQ(strips(list), c.after);
    // In the last case the insertion raises the count from 1 to 2, still short of the minimum of
    // 3, so the list stays invalid.
    EXPECT_EQ(list->isValid(), c.validAfter);
  }
}

TEST_F(ListViewsTest, AListLoadedOverItsMaximumShowsTheExcessAndStaysInvalidUntilRowsGo) {
  vector<uint32_t> values = toVector(numbers(1000, 35));
  MultiView* list = numberList(&values, 0, 30);
  form()->load();
  // The variable holds 1000 to 1034, but only 1000 to 1030 get a row. The one extra row is enough
  // to put the count over the maximum.
  EXPECT_EQ(list->elements().size(), 31u) << "one element more than the maximum";
  EXPECT_EQ(list->getViewLabel()->getState(list->getLabelItem()), LabelState::Invalid);
  EXPECT_FALSE(form()->apply(true)) << "an over-long list never stores silently";
  EXPECT_EQ(std::string(form()->errorText().c_str()), "Too many elements");
  // The refused apply leaves the variable at its full 35 elements, including those that have no
  // row.
  EXPECT_EQ(fromVector(values), numbers(1000, 35));
  // Removing 1000 leaves 30 rows, which the maximum just allows, so the label goes from invalid to
  // changed.
  press(list->elements()[0].buttons, 0);
  EXPECT_EQ(list->getViewLabel()->getState(list->getLabelItem()), LabelState::Changed);
  ASSERT_TRUE(form()->apply(true));
  // The rows hold 1001 to 1030. The values 1031 to 1034 never had a row and drop out of the
  // variable with this store.
  EXPECT_EQ(fromVector(values), numbers(1001, 30)) << "the rows left, in row order";
}

TEST_F(ListViewsTest, StoreWritesTheRowsInOrderAfterARemoval) {
  vector<uint32_t> values = toVector({7, 8, 9});
  MultiView* list = numberList(&values, 1, 10);
  form()->load();
  // The rows are now 7 and 9, while the variable still holds 7, 8, 9 until the next apply.
  press(list->elements()[1].buttons, 0);
  EXPECT_TRUE(list->isChanged());
  // An insertion into a list shortened since the load takes the variable's element there.
  press(list->elements()[0].buttons, 1);
  ASSERT_TRUE(form()->apply(true));
  EXPECT_EQ(fromVector(values), (std::vector<uint32_t>{7, 8, 9}));
  press(list->elements()[1].buttons, 0);
  ASSERT_TRUE(form()->apply(true));
  EXPECT_EQ(fromVector(values), (std::vector<uint32_t>{7, 9}));
  // A successful apply makes the stored rows the new state to compare with, so the removal no
  // longer counts as a change.
  EXPECT_FALSE(list->isChanged());
  // Past the variable's end a new element starts from the adapter's empty value.
  press(list->elements()[0].buttons, 1);
  ASSERT_TRUE(form()->apply(true));
  EXPECT_EQ(fromVector(values), (std::vector<uint32_t>{7, 0, 9}));
}

TEST_F(ListViewsTest, AnInvalidElementMakesTheListInvalidWithItsOwnMessage) {
  vector<uint32_t> values = toVector({7, 8});
  MultiView* list = numberList(&values, 1, 10);
  form()->load();
  relayout();
  // The elements hold their views by a more general type, so the cast is needed to reach the edit
  // control.
  auto* element = dynamic_cast<EditView*>(list->elements()[1].view.get());
  ASSERT_NE(element, nullptr);
  element->getEdit()->getWindow()->setFocus();
  // Selecting from 0 to -1 takes the whole text, so the typing replaces the 8 and leaves "8x",
  // which is no decimal number.
  element->getEdit()->setSelection(0, -1);
  hl::typeChars(u"8x");
  settle();
  EXPECT_FALSE(list->isValid());
  // The faulty element is the second one, but the label on the first row belongs to the whole list
  // and shows the error for it.
  EXPECT_TRUE(labelShowsRed(list));
  EXPECT_EQ(std::string(form()->errorText().c_str()),
            "Error in Ports - decimal number in range [0;65535] expected");
  EXPECT_FALSE(form()->apply(true));
  EXPECT_EQ(fromVector(values), (std::vector<uint32_t>{7, 8}));
  // Removing the invalid element takes its red with it.
  press(list->elements()[1].buttons, 0);
  EXPECT_TRUE(list->isValid());
  EXPECT_FALSE(labelShowsRed(list));
  ASSERT_TRUE(form()->apply(true));
  EXPECT_EQ(fromVector(values), (std::vector<uint32_t>{7}));
}

TEST_F(ListViewsTest, AReadOnlyListShowsEveryElementWithoutButtons) {
  // The same 35 values as in the test of an over-long list, but here no maximum cuts the rows and
  // the list stays valid.
  vector<uint32_t> values = toVector(numbers(1, 35));
  MultiView* list = createMultiInfoView("Seen", &values, newU32ListAdapter(),
                                        newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF));
  form()->addView(list);
  form()->load();
  EXPECT_EQ(list->elements().size(), 35u);
  EXPECT_EQ(list->tailButtons(), nullptr);
  for (auto const& e : list->elements())
    EXPECT_EQ(e.buttons.get(), nullptr);
  EXPECT_TRUE(list->isValid());
}

TEST_F(ListViewsTest, ALoadOfThirtyElementsRefitsTheTopWindowOnce) {
  vector<uint32_t> values = toVector(numbers(1, 30));
  MultiView* list = numberList(&values, 0, 30);
  // Building the host and adding the list may already have asked for sizes, so the count starts
  // afresh right before the load.
  host_->asked = 0;
  form()->load();
  // A refit after each of the 30 elements would count 60 questions, so 2 means that the load put
  // them off to a single one.
  EXPECT_EQ(list->elements().size(), 30u);
  // A refit asks the top window for its smallest and its largest size.
  EXPECT_EQ(host_->asked, 2);
  host_->asked = 0;
  // Index 30 is the place behind the last of the 30 elements.
  list->insertElement(30);
  EXPECT_EQ(host_->asked, 2) << "an insertion outside a load refits at once";
}

TEST_F(ListViewsTest, AnOptionalValueIsAddedAndRemovedByItsRows) {
  bool present = false;
  uint32_t timeout = 30;
  EditView* inner = createIntegerView("Timeout", &timeout, 10, 0, 3600);
  form()->addOptView(&present, inner, "s");
  // The optional view is fetched back from the form. It is the first view of the first group
  // because nothing else was added.
  OptView* opt = dynamic_cast<OptView*>(form()->viewGroups()[0]->views()[0].get());
  ASSERT_NE(opt, nullptr);
  form()->load();
  relayout();
  // Lists only the visible rows, each with its name and "+label" if it holds the label. One of the
  // two rows is hidden at a time, so one name is expected.
  auto shownWithLabel = [&] {
    std::string out;
    for (FormRow const& row : pane()->rows()) {
      std::string name = row.control.get() == opt->absentRow()->getWindow()    ? "absent"
                         : row.control.get() == opt->presentRow()->getWindow() ? "present"
                                                                               : "other";
      if (row.control->hasVisibleStyle())
        out += name + (row.label ? "+label " : " ");
    }
    return out;
  };
  EXPECT_EQ(shownWithLabel(), "absent+label ");
  // Each step starts from the rows the one before left: absent, present, absent, present.
  struct Step {
    char const* what;
    std::function<void()> act;
    char const* rows;
    LabelState state;
  } const steps[] = {
      {"the add button", [&] { press(opt->addButton(), 0); }, "present+label ", LabelState::Changed},
      {"the remove button", [&] { press(opt->removeButton(), 0); }, "absent+label ", LabelState::Changed},
      {"a click where the value would stand",
       [&] {
         relayout();
         Rect r = opt->clickBox()->getWindow()->getClientRect();
         Point p = opt->clickBox()->getWindow()->clientToScreen(Point{r.right / 2, r.bottom / 2});
         hl::click(p.x, p.y);
         settle();
       },
       "present+label ", LabelState::Changed},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(shownWithLabel(), step.rows);
    // After the remove button the value is absent, just as it was loaded, yet the label still
    // shows a change.
    EXPECT_EQ(opt->getViewLabel()->getState(opt->getLabelItem()), step.state);
  }
  EXPECT_TRUE(inner->getEdit()->getWindow()->hasFocus()) << "an added value takes the focus";
  EXPECT_EQ(std::string(inner->getText().c_str()), "30") << "loaded from the variable";
  ASSERT_TRUE(form()->apply(true));
  // The buttons only switch the rows. The variable behind the value follows when the form is
  // applied.
  EXPECT_TRUE(present);
  EXPECT_EQ(opt->getViewLabel()->getState(opt->getLabelItem()), LabelState::Unchanged);

  // Disabled: the buttons are off and a click on the add area does nothing.
  press(opt->removeButton(), 0);
  opt->disable();
  EXPECT_FALSE(opt->addButton()->getWindow()->isEnabled());
  // add() is called directly because it must refuse by itself while the view is disabled, whatever
  // the state of the button.
  opt->add();
  EXPECT_EQ(shownWithLabel(), "absent+label ");
  opt->enable();
  EXPECT_TRUE(opt->addButton()->getWindow()->isEnabled());
  // The removal made before disabling was still waiting to be stored. It survived disable and
  // enable, and this apply writes it.
  ASSERT_TRUE(form()->apply(true));
  EXPECT_FALSE(present);
}

}  // namespace
