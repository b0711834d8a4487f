// Edit fields over the platform's EDIT: the dialog codes that leave Enter and Escape to the
// dialog, replacing the text of a scrolled multi-line edit, the char event before the control,
// sizes and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "base/MemberListener.h"
#include "gui/control/Edit.h"
#include "gui/draw/GdiObjects.h"

namespace {

namespace hl = platform::headless;
using guitest::ControlTest;

class EditTest : public ControlTest {
 protected:
  // edits_ keeps the reference, so the raw pointer returned here stays good for the whole test
  // body and the teardown that follows.
  Edit* make(bool multiline, bool noWantReturn = false) {
    edits_.push_back(createEdit(frame->window, multiline, noWantReturn, false, true, nullptr));
    return edits_.back();
  }
  std::vector<ref_ptr<Edit>> edits_;
};

// What the edit answers to WM_GETDLGCODE for a key; `native` asks the platform's EDIT alone.
LRESULT dialogCode(Edit* edit, WPARAM key, bool native) {
  // WM_GETDLGCODE passes the key in wParam and, in lParam, a pointer to the key message being
  // asked about. That message is built by hand here, so no key has to be injected.
  MSG asked{edit->getHandle(), WM_KEYDOWN, key, 0, 0, {}};
  if (native) {
    LRESULT result = 0;
    edit->getWindow()->processDefaultMsg(WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&asked), &result);
    return result;
  }
  return edit->getWindow()->sendMessage(WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&asked));
}

TEST_F(EditTest, EnterAndEscapeBelongToTheDialogUnlessTheEditKeepsEnter) {
  struct Case {
    bool multiline, noWantReturn;
    WPARAM key;
    bool toDialog;  // answered 0; else the platform's answer stands
  } const cases[] = {
      {false, false, VK_RETURN, true}, {false, false, VK_ESCAPE, true}, {false, false, 'A', false},
      {true, false, VK_RETURN, false}, {true, false, VK_ESCAPE, true},  {true, true, VK_RETURN, true},
      {true, false, VK_TAB, false},
  };
  for (Case const& c : cases) {
    Edit* edit = make(c.multiline, c.noWantReturn);
    LRESULT code = dialogCode(edit, c.key, false);
    if (c.toDialog) {
      EXPECT_EQ(code, 0) << "multi " << c.multiline << " key " << c.key;
    } else {
      // Comparing with the platform's own answer, not a fixed set of flags, shows that the edit
      // leaves this key alone, whatever flags the platform returns for it.
      EXPECT_EQ(code, dialogCode(edit, c.key, true)) << "multi " << c.multiline << " key " << c.key;
    }
  }
  // Without a message (a plain question) the platform answers.
  Edit* edit = make(false);
  EXPECT_NE(edit->getWindow()->sendMessage(WM_GETDLGCODE, 0, 0), 0);
}

TEST_F(EditTest, NewTextKeepsTheScrollPositionAndTheSelectionOfAMultiLineEdit) {
  Edit* edit = make(true);
  // The edit is 60 high and gets 30 lines, far more than fit, so there is something to scroll.
  place(edit->getWindow(), Rect(10, 10, 210, 70));
  std::string lines;
  for (int i = 0; i < 30; ++i)
    lines += "line " + std::to_string(i) + "\r\n";
  edit->setText(lines.c_str());
  // For EM_LINESCROLL wParam counts characters sideways and lParam counts lines down, so this
  // moves down 7 lines.
  edit->getWindow()->sendMessage(EM_LINESCROLL, 0, 7);
  edit->setSelection(12, 20);
  // Checked after the selection is set, because a selection in the first lines could have scrolled
  // the edit back. Without this the check after the second setText would prove nothing.
  ASSERT_EQ(edit->getWindow()->getVScrollPos(), 7);
  std::string changed = "changed\r\n" + lines;
  edit->setText(changed.c_str());
  EXPECT_EQ(std::string(edit->getText().c_str()), changed);
  EXPECT_EQ(edit->getWindow()->getVScrollPos(), 7);
  int start = 0;
  int end = 0;
  edit->getSelection(&start, &end);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(end, 20);
}

class CharListener : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* typed = dynamic_cast<EditCharEvent*>(event);
    ASSERT_TRUE(typed);
    // Logs the typed character together with the text the edit holds at that moment, which shows
    // whether the event came before or after the insertion.
    seen.push_back(std::string(1, char(typed->wParam)) + "|" + typed->edit->getText().c_str());
  }
  std::vector<std::string> seen;
};

TEST_F(EditTest, TheCharEventComesBeforeTheControlInsertsTheCharacter) {
  Edit* edit = make(false);
  place(edit->getWindow(), Rect(10, 10, 210, 30));
  ref_ptr<CharListener> listener = new CharListener;
  edit->charEvent()->addListener(listener);
  // Injected characters go to the window with the focus, so the edit must have it before typing.
  edit->getWindow()->setFocus();
  hl::typeChars(u"ab");
  settle();
  // Traced: at "a" the edit is still empty, giving "a|"; at "b" it holds only the first character,
  // giving "b|a".
  EXPECT_EQ(listener->seen, (std::vector<std::string>{"a|", "b|a"}));
  EXPECT_EQ(std::string(edit->getText().c_str()), "ab");
  edit->charEvent()->removeListener(listener);
}

TEST_F(EditTest, TheChangeEventFiresForEachChangeOfTheText) {
  Edit* edit = make(false);
  int changes = 0;
  struct Count : RefCountedAs<EventListener> {
    // Points at a local of the test body.
    int* count;
    explicit Count(int* c) : count(c) {}
    void onEvent(IEvent*) override { ++*count; }
  };
  ref_ptr<Count> count = new Count(&changes);
  edit->changeEvent()->addListener(count);
  edit->getWindow()->setFocus();
  hl::typeChars(u"x");
  settle();
  EXPECT_EQ(changes, 1);
  // The edit lives on in the fixture after the local counter is gone, so the listener has to leave
  // before the test returns.
  edit->changeEvent()->removeListener(count);
}

TEST_F(EditTest, SizesComeFromCharactersAndLines) {
  ref_ptr<DC> dc = createMeasureDC(frame->window);
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  int w = dc->getCharWidth('W');
  Edit* single = make(false);
  // With no width hint and no setWidth, a single-line edit asks for five times the width of 'W'.
  // The 7 is added once on each axis.
  EXPECT_EQ(single->getPreferredSize(0, 500), (Point{5 * w + 7, metrics.tmHeight + 7}))
      << "height hint ignored";
  // A given width is answered as it is, without the extra 7.
  EXPECT_EQ(single->getPreferredSize(400, 0), (Point{400, metrics.tmHeight + 7}));
  Edit* multi = make(true);
  multi->setLines(3);
  multi->setWidth(10);
  EXPECT_EQ(multi->getPreferredSize(0, 0), (Point{10 * w + 7, 3 * metrics.tmHeight + 7}));
  // Unlike the single-line edit, a multi-line one takes the height hint in place of its three
  // lines.
  EXPECT_EQ(multi->getPreferredSize(0, 500), (Point{10 * w + 7, 500}));
}

TEST_F(EditTest, ColoursFollowEnabledAndEditable) {
  Edit* edit = make(false);
  edit->setBackgroundColor(Color::rgb(250, 240, 200));
  EXPECT_EQ(edit->getBackgroundColor(), Color::rgb(250, 240, 200));
  EXPECT_EQ(edit->getTextColor(), Color(COLOR_BTNTEXT));
  // Being read-only overrides the background set above, without the caller setting another colour.
  edit->setEditable(false);
  EXPECT_FALSE(edit->isEditable());
  EXPECT_EQ(edit->getBackgroundColor(), Color(COLOR_BTNFACE));
  // Made editable again first, so that the grey background below can come only from disabling.
  edit->setEditable(true);
  edit->enable(false);
  EXPECT_EQ(edit->getBackgroundColor(), Color(COLOR_BTNFACE));
  EXPECT_EQ(edit->getTextColor(), Color(COLOR_GRAYTEXT));
  EXPECT_EQ(edit->getInterface(IEdit::id), static_cast<IEdit*>(edit));
  edit->setText("  padded\t");
  EXPECT_EQ(std::string(edit->getTrimmedText().c_str()), "padded");
}

}  // namespace
