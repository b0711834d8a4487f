// The painted check box as sequences of input: keys counted while down (repeats not), toggling
// on the key's release, plus and minus, and the mouse released inside or outside.
#include <gtest/gtest.h>

#include <vector>

#include "ControlBench.h"
#include "gui/control/CheckBox.h"
#include "gui/control/SenderEvent.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

// Records the sender of each event, so the list's size doubles as the event count. An event that
// is not a SenderEvent is stored as null, which the sender check at the end of run then fails on.
// The pointers are not owned and serve only for comparison.
class ChangeCounter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* sender = dynamic_cast<SenderEvent*>(event);
    senders.push_back(sender ? sender->sender.get() : nullptr);
  }
  std::vector<IBase*> senders;
};

enum Action { keyDown, keyRepeat, keyUp, press, moveTo, release };
// A point inside the box, or outside to the right of it.
enum Where { none, inside, outside };

// One input and the state expected once it has been handled. The event number is a running total
// since the list was last cleared, not the events of this step alone.
struct Step {
  Action action;
  int key;  // for the key actions
  Where where;
  bool checked;
  int keysDown;
  bool shownPressed;
  int events;
};

class CheckBoxTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    box_ = createCheckBox(frame->window, "Enabled");
    changes_ = new ChangeCounter;
    box_->changeEvent()->addListener(changes_);
    place(box_->getWindow(), Rect(10, 10, 110, 30));
  }
  void TearDown() override {
    // The listener is taken off through box_, so this must come before the reference is dropped.
    box_->changeEvent()->removeListener(changes_);
    box_ = nullptr;
    ControlTest::TearDown();
  }
  // Plays the steps in order on the same box, so each row starts from the state the row before it
  // left.
  void run(std::vector<Step> const& steps) {
    IWindow* window = box_->getWindow();
    for (unsigned i = 0; i < steps.size(); ++i) {
      Step const& s = steps[i];
      // The box ends well short of x 200, so that point lies to its right, while 5 is within it.
      // Key steps compute a point too but never use it.
      Point at = onScreen(window, s.where == outside ? 200 : 5, 10);
      switch (s.action) {
        case keyDown:
          window->sendMessage(WM_KEYDOWN, WPARAM(s.key), 1);
          break;
        case keyRepeat:
          // Bit 30 of a key message's lParam says the key was already down, which is what marks a
          // repeat. A release carries bit 31 as well.
          window->sendMessage(WM_KEYDOWN, WPARAM(s.key), LPARAM(1 | (1 << 30)));
          break;
        case keyUp:
          window->sendMessage(WM_KEYUP, WPARAM(s.key), LPARAM(1 | (1u << 30) | (1u << 31)));
          break;
        case press:
          hl::moveMouse(at.x, at.y);
          hl::mouseButton(0, true);
          break;
        case moveTo:
          hl::moveMouse(at.x, at.y);
          break;
        case release:
          hl::moveMouse(at.x, at.y);
          hl::mouseButton(0, false);
          break;
      }
      settle();
      EXPECT_EQ(box_->isChecked(), s.checked) << "step " << i;
      EXPECT_EQ(box_->keyDownCount(), s.keysDown) << "step " << i;
      // The pressed look has two sources: a mouse press while the pointer is inside, or at least
      // one key held. Dragging out therefore ends it without a release.
      EXPECT_EQ((box_->isPressed() && box_->isInside()) || box_->keyDownCount() != 0, s.shownPressed)
          << "step " << i;
      // The mark image is a whole box of its own: the pressed box shows only while unchecked.
      if (!s.checked) {
        EXPECT_EQ(boxPixel() == pressedPixel_, s.shownPressed) << "step " << i << ": the box drawn pressed";
      }
      EXPECT_EQ(int(changes_->senders.size()), s.events) << "step " << i;
    }
    for (IBase* sender : changes_->senders)
      EXPECT_EQ(sender, static_cast<IBase*>(box_.get()));
  }
  // The box's middle: the pressed image is grey there, the plain one white.
  COLORREF boxPixel() const { return hl::pixel(box_->getHandle(), 6, 10); }
  // Learns the pressed colour from the box itself by holding Space. The box must be unchecked at
  // the start. Releasing Space checks it and fires an event, so the box is unchecked again and the
  // list cleared, letting run start from unchecked with 0 events.
  void learnPressedPixel() {
    COLORREF plain = boxPixel();
    box_->getWindow()->sendMessage(WM_KEYDOWN, VK_SPACE, 1);
    settle();
    pressedPixel_ = boxPixel();
    box_->getWindow()->sendMessage(WM_KEYUP, VK_SPACE, LPARAM(1 | (1u << 30) | (1u << 31)));
    box_->setChecked(false);
    settle();
    changes_->senders.clear();
    // If both looks had the same colour here, the pixel comparison in run could not tell them
    // apart.
    ASSERT_NE(plain, pressedPixel_);
  }

  ref_ptr<CheckBox> box_;
  ref_ptr<ChangeCounter> changes_;
  COLORREF pressedPixel_ = CLR_INVALID;
};

TEST_F(CheckBoxTest, SpaceShowsThePressedBoxUntilItComesUpThenToggles) {
  learnPressedPixel();
  run({
      {keyDown, VK_SPACE, none, false, 1, true, 0},
      {keyRepeat, VK_SPACE, none, false, 1, true, 0},
      {keyRepeat, VK_SPACE, none, false, 1, true, 0},
      {keyUp, VK_SPACE, none, true, 0, false, 1},
      {keyDown, VK_SPACE, none, true, 1, true, 1},
      {keyUp, VK_SPACE, none, false, 0, false, 2},
  });
}

TEST_F(CheckBoxTest, PlusChecksAndMinusUnchecksFiringEvenWithoutAChange) {
  learnPressedPixel();
  // Two minus keys overlap here: the second press raises the count to 2, the first release
  // unchecks the box but leaves 1 key down and the pressed look, and the last release still fires,
  // taking the events from 3 to 4.
  run({
      {keyDown, VK_ADD, none, false, 1, true, 0},
      {keyUp, VK_ADD, none, true, 0, false, 1},
      {keyDown, VK_OEM_PLUS, none, true, 1, true, 1},
      {keyUp, VK_OEM_PLUS, none, true, 0, false, 2},
      {keyDown, VK_SUBTRACT, none, true, 1, true, 2},
      {keyDown, VK_OEM_MINUS, none, true, 2, true, 2},
      {keyUp, VK_OEM_MINUS, none, false, 1, true, 3},
      {keyUp, VK_SUBTRACT, none, false, 0, false, 4},
      // Other keys are not the box's.
      {keyDown, 'A', none, false, 0, false, 4},
      {keyUp, 'A', none, false, 0, false, 4},
  });
}

TEST_F(CheckBoxTest, TheMouseTogglesOnlyWhenReleasedInside) {
  learnPressedPixel();
  // Leaving with the button down only suspends the press: coming back inside shows it again, and
  // the release there toggles.
  run({
      {press, 0, inside, false, 0, true, 0},
      {moveTo, 0, outside, false, 0, false, 0},
      {release, 0, outside, false, 0, false, 0},
      {press, 0, inside, false, 0, true, 0},
      {release, 0, inside, true, 0, false, 1},
      {press, 0, inside, true, 0, true, 1},
      {moveTo, 0, outside, true, 0, false, 1},
      {moveTo, 0, inside, true, 0, true, 1},
      {release, 0, inside, false, 0, false, 2},
  });
  EXPECT_TRUE(box_->getWindow()->hasFocus()) << "a press takes the focus";
  EXPECT_FALSE(box_->getWindow()->hasCapture());
}

TEST_F(CheckBoxTest, SizesAndInterfaces) {
  ref_ptr<DC> dc = createMeasureDC(frame->window);
  Point text = dc->getTextExtent("Enabled");
  // The bare box below measures 13 by 13, so a label adds its own width plus 7, and the height
  // grows only when the text is taller than 13.
  EXPECT_EQ(box_->getPreferredSize(0, 0), (Point{text.x + 20, std::max(text.y, 13)}));
  ref_ptr<CheckBox> bare = createCheckBox(frame->window, "");
  EXPECT_EQ(bare->getPreferredSize(0, 0), (Point{13, 13}));
  // The answer must be the ICheckBox part of the object, whose address may differ from that of the
  // box.
  EXPECT_EQ(box_->getInterface(ICheckBox::id), static_cast<ICheckBox*>(box_.get()));
  ILabel* label = labelOf(box_.get());
  ASSERT_TRUE(label);
  label->setText("Switched on");
  EXPECT_EQ(box_->getPreferredSize(0, 0).x, dc->getTextExtent("Switched on").x + 20);
  box_->setChecked(true);
  EXPECT_TRUE(box_->isChecked());
  EXPECT_TRUE(changes_->senders.empty()) << "setChecked fires nothing";
}

}  // namespace
