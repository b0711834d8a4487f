// The value controls on the headless display: the checked list (include and exclude lists,
// clicks, disabled rows, unknown ids), the colour button with its dialog (one dialog for two
// clicks, cancel, a chosen colour; its custom colours are tested against the test server with
// the client), the slider (moves reported through the trackbar's paint notifications, an equal
// value not moving the thumb, the thumb dragged with the mouse), the note label, heading and
// note rows and the checked-list field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "ControlBench.h"
#include "base/HandleManager.h"
#include "common/object/ArrayEnum.h"
#include "gui/control/Label.h"
#include "gui/dialog/ColorDialogWindow.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/table/ColumnValues.h"
#include "gui/tests/view/ViewTesting.h"
#include "gui/value/CheckedList.h"
#include "gui/value/ColorButton.h"
#include "gui/value/NoteLabel.h"
#include "gui/value/SliderControl.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/HeadingRow.h"
#include "platform/WinControls.h"

namespace {

namespace hl = platform::headless;

struct ChangeCounter : RefCountedAs<EventListener> {
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

char const* const threeNames[] = {"one", "two", "three", nullptr};

class ValueControlsTest : public guitest::ControlTest {
 protected:
  static void drain() { guitest::drain(*HandleManager::instance()); }
  static std::vector<uint32_t> idsOf(ValueControl* control) {
    vector<uint32_t> ids;
    control->getValue(&ids);
    return std::vector<uint32_t>(ids.begin(), ids.end());
  }
  // Whether the list's row of the id shows the check mark.
  static bool marked(CheckedList* list, uint32_t id) {
    IEnum* shown = list->getTable()->getObjects();
    vector<FlagLetter*> marks;
    shown->getFlagMarks(shown->find(id), marks);
    for (FlagLetter* mark : marks) {
      if (mark == CheckedList::checkLetter())
        return true;
    }
    return false;
  }
  void clickRow(CheckedList* list, uint32_t id) {
    Table* table = list->getTable();
    vector<uint32_t> shown = table->displayedIds();
    int index = 0;
    while (index < int(shown.size()) && shown[unsigned(index)] != id)
      ++index;
    Point p = table->getWindow()->clientToScreen(
        Point{60, table->headerHeight() + index * Table::rowHeight + Table::rowHeight / 2});
    hl::click(p.x, p.y);
    // Apart from the next click, so that no two make a double click.
    clock_->advanceMs(1000);
    settle();
  }
};

TEST_F(ValueControlsTest, CheckedListIncludeAndExclude) {
  struct Case {
    bool exclude;
    std::vector<uint32_t> clicks;
    std::vector<uint32_t> value;
    std::vector<bool> marks;  // entries 0, 1, 2
  };
  Case const cases[] = {
      {false, {}, {}, {false, false, false}},       {false, {1}, {1}, {false, true, false}},
      {false, {1, 2}, {1, 2}, {false, true, true}}, {false, {1, 1}, {}, {false, false, false}},
      {true, {}, {}, {true, true, true}},           {true, {2}, {2}, {true, true, false}},
      {true, {2, 2}, {}, {true, true, true}},
  };
  for (Case const& c : cases) {
    ref_ptr<CheckedList> list =
        createCheckedList(frame->window, getStringArrayEnum(threeNames), c.exclude, 4);
    ASSERT_TRUE(list);
    place(list->getWindow(), Rect(10, 10, 300, 120));
    ref_ptr<ChangeCounter> counter = new ChangeCounter;
    ref_ptr<Subscription> s = subscribe(list->changeEvent(), counter);
    vector<uint32_t> none;
    list->setValue(&none);
    // The rows are read in at the first paint after the reset.
    settle();
    for (uint32_t id : c.clicks)
      clickRow(list, id);
    EXPECT_EQ(idsOf(list), c.value) << c.exclude << " after " << c.clicks.size();
    EXPECT_EQ(counter->count, int(c.clicks.size()));
    for (uint32_t id = 0; id < 3; ++id)
      EXPECT_EQ(marked(list, id), c.marks[id]) << "entry " << id;
    list->getWindow()->destroy();
  }
  // The mark is drawn as the check image, named "checked".
  EXPECT_EQ(markOf(CheckedList::checkLetter())->getName(), string("checked"));
  EXPECT_TRUE(markOf(CheckedList::checkLetter())->getImage());
}

TEST_F(ValueControlsTest, CheckedListDisabledAndUnknownIds) {
  ref_ptr<CheckedList> list = createCheckedList(frame->window, getStringArrayEnum(threeNames), false, 4);
  ASSERT_TRUE(list);
  place(list->getWindow(), Rect(10, 10, 300, 120));
  ref_ptr<ChangeCounter> counter = new ChangeCounter;
  ref_ptr<Subscription> s = subscribe(list->changeEvent(), counter);
  vector<uint32_t> given{7, 0, 99};
  list->setValue(&given);
  EXPECT_EQ(counter->count, 0);
  EXPECT_TRUE(marked(list, 0));
  list->setEnabled(false);
  IEnum* shown = list->getTable()->getObjects();
  EXPECT_EQ(shown->getTextColor(shown->find(1)), Color::rgb(128, 128, 128));
  clickRow(list, 1);
  EXPECT_EQ(idsOf(list), (std::vector<uint32_t>{7, 0, 99}));
  list->setEnabled(true);
  EXPECT_NE(shown->getTextColor(shown->find(1)), Color::rgb(128, 128, 128));
  clickRow(list, 0);
  // Ids the enumeration does not hold stay as they were.
  EXPECT_EQ(idsOf(list), (std::vector<uint32_t>{7, 99}));
  EXPECT_EQ(counter->count, 1);
}

TEST_F(ValueControlsTest, ColorButtonOpensOneDialog) {
  ref_ptr<ColorButton> button = createColorButton(frame->window, nullptr);
  ASSERT_TRUE(button);
  place(button->getWindow(), Rect(10, 10, 110, 30));
  ref_ptr<ChangeCounter> counter = new ChangeCounter;
  ref_ptr<Subscription> s = subscribe(button->changeEvent(), counter);
  uint32_t red = 0x0000FF;
  button->setValue(&red);
  Point p = button->getWindow()->clientToScreen(Point{50, 10});
  hl::click(p.x, p.y);
  drain();
  int64_t pending = button->getPendingId();
  ASSERT_NE(pending, -1);
  clock_->advanceMs(1000);
  hl::click(p.x, p.y);
  drain();
  EXPECT_EQ(button->getPendingId(), pending);
  EXPECT_EQ(getToolkitFileDialogs()->pendingCount(), 1u);
  FileDialogRequest* request = getToolkitFileDialogs()->findRequest(uint32_t(pending));
  ASSERT_TRUE(request);
  ColorDialogWindow* dialog = colorDialogOf(request->window);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->getColor(), Color::rgb(255, 0, 0));
  // Cancel leaves the colour and fires nothing.
  dialog->getButtons()->click(ColorDialogWindow::cancelId);
  drain();
  EXPECT_EQ(button->getPendingId(), -1);
  uint32_t shown = 0;
  button->getValue(&shown);
  EXPECT_EQ(shown, 0x0000FFu);
  EXPECT_EQ(counter->count, 0);
  // A chosen colour becomes the value and fires once.
  clock_->advanceMs(1000);
  hl::click(p.x, p.y);
  drain();
  request = getToolkitFileDialogs()->findRequest(uint32_t(button->getPendingId()));
  ASSERT_TRUE(request);
  dialog = colorDialogOf(request->window);
  ASSERT_TRUE(dialog);
  dialog->setColor(Color::rgb(0, 128, 255));
  dialog->getButtons()->click(ColorDialogWindow::okId);
  drain();
  button->getValue(&shown);
  EXPECT_EQ(shown, Color::rgb(0, 128, 255).colorRef());
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(hl::pixel(button->getHandle(), 50, 10) & 0xFFFFFF, Color::rgb(0, 128, 255).colorRef());
  // Disabled: a click opens nothing.
  button->setEnabled(false);
  clock_->advanceMs(1000);
  hl::click(p.x, p.y);
  drain();
  EXPECT_EQ(button->getPendingId(), -1);
  EXPECT_EQ(getToolkitFileDialogs()->pendingCount(), 0u);
}

TEST_F(ValueControlsTest, SliderReportsMovesNotItsOwnValues) {
  ref_ptr<SliderControl> slider = createSliderControl(frame->window, 0, 200);
  ASSERT_TRUE(slider);
  place(slider->getWindow(), Rect(10, 10, 210, 32));
  ref_ptr<ChangeCounter> counter = new ChangeCounter;
  ref_ptr<Subscription> s = subscribe(slider->changeEvent(), counter);
  int32_t v = 50;
  slider->setValue(&v);
  settle();
  EXPECT_EQ(counter->count, 0);
  EXPECT_EQ(slider->getWindow()->sendMessage(TBM_GETPOS, 0, 0), 50);
  // The thumb is moved elsewhere; the same value set again must not put it back.
  slider->getWindow()->sendMessage(TBM_SETPOS, TRUE, 80);
  slider->setValue(&v);
  EXPECT_EQ(slider->getWindow()->sendMessage(TBM_GETPOS, 0, 0), 80);
  // The user's keys move the thumb; each new position is reported once.
  slider->getWindow()->setFocus();
  settle();
  counter->count = 0;
  hl::pressKey(VK_RIGHT);
  settle();
  int32_t got = 0;
  slider->getValue(&got);
  EXPECT_EQ(got, 81);
  EXPECT_EQ(counter->count, 1);
  hl::pressKey(VK_RIGHT);
  settle();
  slider->getValue(&got);
  EXPECT_EQ(got, 82);
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(slider->getPreferredSize(0, 0), (Point{100, 22}));
}

// The slider's thumb dragged with the mouse: the value follows every move while the button is
// down, each new position fires one change, and the release fires none of its own.
TEST_F(ValueControlsTest, SliderThumbDraggedWithTheMouse) {
  ref_ptr<SliderControl> slider = createSliderControl(frame->window, 0, 200);
  ASSERT_TRUE(slider);
  // 200 pixels for 201 positions: every pixel the pointer moves is a new position.
  place(slider->getWindow(), Rect(10, 10, 210, 32));
  ref_ptr<ChangeCounter> counter = new ChangeCounter;
  ref_ptr<Subscription> s = subscribe(slider->changeEvent(), counter);
  HWND h = slider->getHandle();
  auto value = [&] {
    int32_t v = -1;
    slider->getValue(&v);
    return v;
  };
  // The thumb's middle, from the pixels: the first and last column of the row above the
  // channel that differ from the slider's background are the thumb's raised edges.
  auto thumbMiddle = [&] {
    int y = 22 / 2 - 4, left = -1, right = -1;
    COLORREF back = hl::pixel(h, 2, y);
    for (int x = 2; x < 198; ++x) {
      if (hl::pixel(h, x, y) != back) {
        left = left < 0 ? x : left;
        right = x;
      }
    }
    return slider->getWindow()->clientToScreen(Point{(left + right) / 2, 22 / 2});
  };
  struct Case {
    char const* name;
    int32_t start;
    std::vector<int> moves;  // the pointer's x after taking the thumb, relative to where it took it
    int32_t end;             // -1: somewhere right of the start
    int changes;
  };
  Case const cases[] = {
      {"three steps right", 50, {10, 20, 30}, -1, 3},
      {"past the right end", 50, {400}, 200, 1},
      {"past the left end, then further", 150, {-400, -500}, 0, 1},
      {"taken and let go in place", 80, {}, 80, 0},
      {"there and back", 100, {25, 0}, 100, 2},
  };
  for (Case const& c : cases) {
    slider->setValue(&c.start);
    settle();
    ASSERT_EQ(slider->getWindow()->sendMessage(TBM_GETPOS, 0, 0), c.start) << c.name;
    counter->count = 0;
    Point grip = thumbMiddle();
    hl::moveMouse(grip.x, grip.y);
    hl::mouseButton(0, true);
    settle();
    EXPECT_EQ(value(), c.start) << c.name << ": taking the thumb moves nothing";
    int32_t last = c.start;
    for (int dx : c.moves) {
      hl::moveMouse(grip.x + dx, grip.y);
      settle();
      // The value is the thumb's position while the drag goes on.
      EXPECT_EQ(value(), slider->getWindow()->sendMessage(TBM_GETPOS, 0, 0)) << c.name << " at " << dx;
      if (dx > 0 && dx < 200 - c.start) {
        EXPECT_GT(value(), last) << c.name << " at " << dx;
      }
      last = value();
    }
    int before = counter->count;
    Point end{c.moves.empty() ? grip.x : grip.x + c.moves.back(), grip.y};
    hl::mouseButton(0, false);
    settle();
    EXPECT_EQ(counter->count, before) << c.name << ": the release adds no change";
    EXPECT_EQ(value(), slider->getWindow()->sendMessage(TBM_GETPOS, 0, 0)) << c.name;
    if (c.end >= 0) {
      EXPECT_EQ(value(), c.end) << c.name;
    } else {
      EXPECT_GT(value(), c.start) << c.name;
    }
    EXPECT_EQ(counter->count, c.changes) << c.name;
    // Moving after the release drags nothing.
    hl::moveMouse(end.x - 40, end.y);
    settle();
    EXPECT_EQ(value(), last) << c.name;
    // Apart from the next press, so that no two make a double click.
    clock_->advanceMs(1000);
  }
}

TEST_F(ValueControlsTest, NoteLabelAndRows) {
  ref_ptr<NoteLabel> note = createNoteLabel(frame->window, "Addresses are checked every five minutes.");
  ASSERT_TRUE(note);
  ref_ptr<DC> dc = createMeasureDC(note->getWindow());
  Point text = dc->measureWrappedText("Addresses are checked every five minutes.", NoteLabel::wrapWidth);
  EXPECT_EQ(note->getPreferredSize(0, 0), (Point{text.x + 10, text.y + 6}));
  place(note->getWindow(), Rect(Point{10, 10}, note->getPreferredSize(0, 0)));
  HWND h = note->getHandle();
  EXPECT_EQ(hl::pixel(h, 1, 1) & 0xFFFFFF, Color(COLOR_BTNSHADOW).colorRef());
  bool white = false;
  for (int x = 5; x < text.x + 5 && !white; ++x) {
    for (int y = 3; y < text.y + 3 && !white; ++y)
      white = (hl::pixel(h, x, y) & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_TRUE(white);
  // Rows without values.
  ref_ptr<HeadingRow> heading = createHeadingRow("", nullptr);
  ref_ptr<IBase> label = heading->createLabel(frame->window);
  ASSERT_TRUE(heading->getLabel());
  EXPECT_STREQ(static_cast<Label*>(heading->getLabel()->getLabel())->getText().c_str(), ":");
  EXPECT_FALSE(heading->createWidget(frame->window, label));
  EXPECT_TRUE(heading->isValid());
  EXPECT_FALSE(heading->isChanged());
  heading->disable();
  EXPECT_TRUE(heading->isEnabled());
  heading->disable();
  EXPECT_FALSE(heading->isEnabled());
  ref_ptr<NoteRow> row = createNoteRow("Only for routers.");
  ref_ptr<IBase> empty = row->createLabel(frame->window);
  EXPECT_STREQ(static_cast<Label*>(row->getLabel()->getLabel())->getText().c_str(), "");
  IBase* widget = row->createWidget(frame->window, empty);
  ASSERT_TRUE(widget);
  EXPECT_STREQ(static_cast<NoteLabel*>(widget)->getText().c_str(), "Only for routers.");
}

TEST_F(ValueControlsTest, CheckedListFieldWithAndWithoutTarget) {
  std::vector<int> opened;
  CheckedListField::ListOpener old =
      CheckedListField::setListOpener([&](Session*, int target) { opened.push_back(target); });
  vector<uint32_t> ids{2};
  ref_ptr<viewtest::FakeCaption> caption = new viewtest::FakeCaption;
  ref_ptr<ViewLabel> label = viewLabelOf(caption);
  ref_ptr<CheckedListField> plain =
      createCheckedListField("Services", &ids, getStringArrayEnum(threeNames), 3, nullptr, -1);
  IBase* widget = plain->createWidget(frame->window, label);
  ASSERT_TRUE(widget);
  EXPECT_EQ(widget, static_cast<IBase*>(plain->getControl()));
  plain->load();
  EXPECT_TRUE(marked(static_cast<CheckedList*>(plain->getControl()), 2));
  ref_ptr<CheckedListField> edited =
      createExcludeListField("Skipped", &ids, getStringArrayEnum(threeNames), 3, nullptr, 5);
  widget = edited->createWidget(frame->window, label);
  ASSERT_TRUE(widget);
  EXPECT_EQ(widget, static_cast<IBase*>(static_cast<Pane*>(edited->getPane())));
  ASSERT_TRUE(edited->getToolbar());
  edited->getToolbar()->click(CheckedListField::editListId);
  EXPECT_EQ(opened, (std::vector<int>{5}));
  CheckedListField::setListOpener(old);
}

}  // namespace
