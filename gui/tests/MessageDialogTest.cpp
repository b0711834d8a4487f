// The message dialog as sequences of what the parent and the listener see: the parent's
// WM_ENABLE, the answers and the dialog's end, for a click on "No", Enter on "Yes" and on "Ok",
// Escape, a dialog closed by its owner, a listener that is null, added buttons and a text larger
// than the screen. Then common's seam: the Confirmer's error reply from the test server shows a
// real box over the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarsBench.h"
#include "GuiBench.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/Confirmer.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Device.h"
#include "gui/control/MessageDialog.h"
#include "gui/window/Focus.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

// The first top-level window of the message box class, or null.
HWND findMessageBox() {
  HWND found = nullptr;
  // Returning FALSE stops the enumeration at the first match, and EnumWindows then returns FALSE
  // too, so the result is read from `found` alone. It stays null when no window has the class.
  EnumWindows(
      [](HWND hwnd, LPARAM out) -> BOOL {
        char16_t name[32] = {};
        // The buffer holds 31 characters and the terminator. A longer class name is cut there and
        // cannot equal the much shorter one compared below.
        GetClassNameW(hwnd, reinterpret_cast<LPWSTR>(name), 32);
        if (std::u16string(name) != u"qendrova_mbox")
          return TRUE;
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Fixture whose frame and listeners write into one list, seen_, so a test can check the order of
// window messages against answers as well as their number.
class MessageDialogTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    loop_.addFilter(dialogKeyFilter);
    frame_ = widget("frame");
    frame_->topLevel = true;
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    frame_->window->setRect(nullptr, Rect(100, 100, 500, 400), 0);
    // Only records: the empty result is returned for WM_ENABLE as for any other message. wParam is
    // nonzero when the window is being enabled.
    frame_->react = [this](UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_ENABLE)
        seen_.push_back(wParam ? "parent enabled" : "parent disabled");
      return std::nullopt;
    };
    installMessageDialogs();
  }
  void TearDown() override {
    installDialogService(nullptr);
    guitest::GuiTest::TearDown();
  }

  // Returns a new listener that nothing holds yet, so the caller has to pass it straight on or
  // keep it in a ref_ptr. It casts without a check and must therefore be given to something that
  // sends AnswerEvents.
  EventListener* answers() {
    return new guitest::FunctionListener([this](IEvent* e) {
      seen_.push_back("answer " + std::to_string(static_cast<AnswerEvent*>(e)->getValue()));
    });
  }
  // The seen lines so far, and the dialog's end once it is gone.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // The swap leaves seen_ empty, so each call reports only what came since the one before it.
    out.swap(seen_);
    return out;
  }
  void click(MessageDialog* dialog, int id) {
    Toolbar* bar = dialog->getButtons();
    Rect r = bar->itemRect(id);
    // itemRect is relative to the bar while the click takes screen coordinates, hence the
    // conversion. The middle of the button is hit: edges 10 and 60 give x = 35.
    Point p = bar->getWindow()->clientToScreen(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    hl::click(p.x, p.y);
    guitest::drain(loop_);
  }
  // Both steps are needed: the window object may be gone, or may still exist without a handle once
  // its window was destroyed.
  bool isOpen(MessageDialog* dialog) { return dialog->getWindow() && dialog->getWindow()->getHandle(); }

  HandleManager loop_;
  guitest::TestWidget* frame_ = nullptr;
  std::vector<std::string> seen_;
};

// A pressed button enables the parent before its answer is heard, while Escape and close() answer
// 0 first and enable the parent afterwards. Each case ends with the frame enabled and seen_
// emptied, which the next one relies on.
TEST_F(MessageDialogTest, AnswersAndTheParentsEnablingComeInOrder) {
  using Lines = std::vector<std::string>;
  enum Act { clickNo, clickYes, enter, escape, ownerCloses, space, tabEnter, tabSpace, tabTabEnter };
  struct Case {
    const char* what;
    bool question;
    Act act;
    Lines seen;
  } cases[] = {
      {"No", true, clickNo, {"parent disabled", "parent enabled", "answer 0"}},
      {"Yes", true, clickYes, {"parent disabled", "parent enabled", "answer 1"}},
      {"Enter on Yes", true, enter, {"parent disabled", "parent enabled", "answer 1"}},
      {"Enter on Ok", false, enter, {"parent disabled", "parent enabled", "answer 1"}},
      {"Escape", true, escape, {"parent disabled", "answer 0", "parent enabled"}},
      // As in Win32's message box: Space presses the focused button, the default at first, and
      // Tab moves the focus from button to button, round the dialog's buttons.
      {"Space on Yes", true, space, {"parent disabled", "parent enabled", "answer 1"}},
      {"Tab, Enter on No", true, tabEnter, {"parent disabled", "parent enabled", "answer 0"}},
      {"Tab, Space on No", true, tabSpace, {"parent disabled", "parent enabled", "answer 0"}},
      {"Tab, Tab, Enter on Yes", true, tabTabEnter, {"parent disabled", "parent enabled", "answer 1"}},
      {"closed by its owner", true, ownerCloses, {"parent disabled", "answer 0", "parent enabled"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<MessageDialog> dialog =
        c.question ? createQuestion(frame_->window, "Question", "Remove the device?", answers())
                   : createMessageBox(frame_->window, "Note", "The device was removed.", answers());
    ASSERT_TRUE(dialog);
    guitest::drain(loop_);
    EXPECT_TRUE(isOpen(dialog));
    EXPECT_FALSE(frame_->window->isEnabled());
    EXPECT_EQ(std::string(dialog->getWindow()->getText().c_str()), c.question ? "Question" : "Note");
    switch (c.act) {
      case clickNo:
        click(dialog, message_button::no);
        break;
      case clickYes:
        click(dialog, message_button::yes);
        break;
      case enter:
        guitest::pressKey(loop_, VK_RETURN);
        break;
      case escape:
        guitest::pressKey(loop_, VK_ESCAPE);
        break;
      case space:
        guitest::pressKey(loop_, VK_SPACE);
        break;
      case tabEnter:
        guitest::pressKey(loop_, VK_TAB);
        guitest::pressKey(loop_, VK_RETURN);
        break;
      case tabSpace:
        guitest::pressKey(loop_, VK_TAB);
        guitest::pressKey(loop_, VK_SPACE);
        break;
      case tabTabEnter:
        guitest::pressKey(loop_, VK_TAB);
        guitest::pressKey(loop_, VK_TAB);
        guitest::pressKey(loop_, VK_RETURN);
        break;
      case ownerCloses:
        dialog->close();
        break;
    }
    guitest::drain(loop_);
    EXPECT_EQ(take(), c.seen);
    EXPECT_FALSE(isOpen(dialog));
    EXPECT_TRUE(frame_->window->isEnabled());
    // The one reference left is this test's own ref_ptr. A higher count would mean that the closed
    // dialog is still held somewhere and would leak.
    EXPECT_EQ(dialog->refCount(), 1) << "the dialog let go of itself";
    // Closing a dialog that is already closed must add no line, neither a second answer nor
    // another WM_ENABLE.
    dialog->close();
    EXPECT_TRUE(take().empty()) << "one answer only";
  }
}

TEST_F(MessageDialogTest, AQuestionWhoseParentGoesAnswersZeroOnce) {
  guitest::TestWidget* owner = widget("owner");
  owner->topLevel = true;
  owner->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  owner->window->setRect(nullptr, Rect(50, 50, 300, 300), 0);
  int answered = 0;
  // Starts at a value that is no expected answer, so an answer of 0 can be told from none at all.
  int value = -1;
  ref_ptr<EventListener> listener = new guitest::FunctionListener([&](IEvent* e) {
    ++answered;
    value = static_cast<AnswerEvent*>(e)->getValue();
  });
  ref_ptr<MessageDialog> dialog = createQuestion(owner->window, "Question", "Go on?", listener);
  guitest::drain(loop_);
  // The dialog is not closed here by a key, a button or close(): its window goes because its owner
  // does, and the listener must still hear 0 exactly once.
  owner->window->destroy();
  guitest::drain(loop_);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(isOpen(dialog));
  EXPECT_EQ(dialog->refCount(), 1);
}

TEST_F(MessageDialogTest, ANullListenerStillClosesAndAddedButtonsAnswerTheirIndex) {
  ref_ptr<MessageDialog> box = createMessageBox(frame_->window, "Note", "Saved.", nullptr);
  guitest::drain(loop_);
  click(box, message_button::ok);
  EXPECT_EQ(take(), (std::vector<std::string>{"parent disabled", "parent enabled"}));
  EXPECT_FALSE(isOpen(box));

  ref_ptr<MessageDialog> question = createQuestion(frame_->window, "Question", "Which one?", answers());
  ref_ptr<EventListener> extra = new guitest::FunctionListener([this](IEvent* e) {
    seen_.push_back("added " + std::to_string(static_cast<AnswerEvent*>(e)->getValue()));
  });
  // Added buttons count from 0 in the order of the calls: "First" is 0 and has no listener,
  // "Second" is 1. The id of "Second" in the bar is therefore firstAdded + 1, and its listener
  // hears 1.
  question->addButton(nullptr, "First");
  question->addButton(extra, "Second");
  question->setText("Which one, then?");
  guitest::drain(loop_);
  EXPECT_LT(question->getButtons()->itemRect(message_button::no).left,
            question->getButtons()->itemRect(message_button::firstAdded + 1).left)
      << "added buttons come after the others";
  // Drops the "parent disabled" line from the opening, so the next check starts at the click.
  take();
  click(question, message_button::firstAdded + 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"parent enabled", "added 1", "answer 0"}))
      << "the main listener hears 0 when the window goes";
}

TEST_F(MessageDialogTest, ATextLargerThanTheScreenGivesACentredDialogWithinIt) {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "A line of text that wraps and wraps again over many lines of the box. ";
  ref_ptr<MessageDialog> dialog = createMessageBox(frame_->window, "Note", text.c_str(), nullptr);
  guitest::drain(loop_);
  Rect r = dialog->getWindow()->getRect();
  // The expected numbers take a screen of 1024 x 768 with 5 pixels kept free on each side. The
  // height is cut to 758, which puts the top at (768 - 758) / 2 = 5; the width is the preferred
  // one unless that exceeds 1014.
  EXPECT_EQ(r.width(), std::min(1024 - 10, dialog->getPreferredSize(-1, -1).x));
  EXPECT_EQ(r.height(), 768 - 10);
  EXPECT_EQ(r.left, (1024 - r.width()) / 2);
  EXPECT_EQ(r.top, 5);
  Rect bar = dialog->getButtons()->getWindow()->getRect();
  EXPECT_LE(bar.bottom, dialog->getWindow()->getClientRect().bottom - 5) << "the buttons stay inside";
  EXPECT_GE(bar.height(), 28);
  dialog->setText("Short now.");
  Rect shorter = dialog->getWindow()->getRect();
  // The dialog shrinks from its top left corner and is not centred again, so only the size may
  // differ from before.
  EXPECT_EQ(shorter.topLeft(), r.topLeft()) << "a new text keeps the place";
  EXPECT_LT(shorter.height(), r.height());
  dialog->close();
}

TEST_F(MessageDialogTest, TheConfirmersErrorReplyShowsARealBoxOverTheFrame) {
  registerObjectTypes();
  // The frame is made the top window because the box is expected to be owned by it, which is
  // checked below through GW_OWNER.
  setTopWindow(frame_->window);
  {
    testing_session::SessionPeer peer;
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
    ref_ptr<AMirror> devices = peer.session->getListMirror<Device>(15, false);
    // The mirror has to be filled before object 1100 can be found in it and copied.
    ASSERT_TRUE(devices && testing_transport::runUntil([&] { return devices->isFresh(); }));
    ref_ptr<Confirmer> confirmer = new Confirmer(peer.session);
    // The error has to be set up before the commit, so that the server already has it when
    // CMD_SETOBJ arrives.
    ASSERT_TRUE(
        peer.control(R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "busy now", "cmd": "CMD_SETOBJ"})"));
    ref_ptr<BaseObject> edited = devices->createObject();
    // The rename is made on a copy, which leaves the mirror's own object as the server sent it.
    devices->copyObject(edited, devices->find(1100));
    edited->setName("renamed");
    ref_ptr<EventListener> sent = new guitest::FunctionListener([](IEvent*) {});
    confirmer->begin(sent, ConfirmBatch::Done());
    confirmer->add(devices, ob::CMD_SETOBJ, edited, 0);
    confirmer->commitAsk(nullptr);
    HWND box = nullptr;
    // The box appears only after the reply has come back over the session, so it is polled for.
    // The lambda stores each result in `box`, which the checks below use.
    ASSERT_TRUE(testing_transport::runUntil([&] {
      box = findMessageBox();
      return box != nullptr;
    }));
    EXPECT_EQ(GetWindow(box, GW_OWNER), frame_->window->getHandle());
    EXPECT_FALSE(frame_->window->isEnabled()) << "the frame waits for the box";
    guitest::pressKey(loop_, VK_RETURN);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(frame_->window->isEnabled());
    // Releases the confirmer while the peer and its session still exist; the peer ends with this
    // block.
    confirmer = nullptr;
  }
  // Takes the frame back out of the shared setting before the fixture is torn down, so no later
  // test finds a window that is gone.
  setTopWindow(nullptr);
}

}  // namespace
