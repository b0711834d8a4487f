// Keyboard navigation through the event loop and its dialog key filter, with keys injected at
// the display: Tab wrapping both ways, controls that keep their keys, arrows that skip labels,
// fields that select all when entered, Enter and Escape against the dialog's buttons, Ctrl+Tab,
// closing keys that ask the root to close, undo kept in a text field, F11 to the frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GuiBench.h"
#include "base/HandleManager.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/Focus.h"
#include "gui/window/FocusInterfaces.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowClasses.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

// What a control saw: messages with their wParam, and presses of its dialog interfaces.
using Seen = std::vector<std::pair<std::string, UINT>>;

class Control : public RefCountedAs<IWindowHandler>, IDialogButtons, ITabCycle {
 public:
  Control(std::string name, Seen* seen) : name(std::move(name)), seen_(seen) {}
  // Both calls forward to the one count in RefCountedAs, so a reference taken through another
  // interface counts the same object.
  void addRef() override { RefCountedAs<IWindowHandler>::addRef(); }
  void release() override { RefCountedAs<IWindowHandler>::release(); }
  void* getInterface(uint32_t id) override {
    if (id == iid::window)
      return static_cast<IWindow*>(window.get());
    // The flags decide whether the interface is found at all. With buttons or tabs off, the
    // control looks to the key filter like one that has no such interface.
    if (id == IDialogButtons::id && buttons)
      return static_cast<IDialogButtons*>(this);
    if (id == ITabCycle::id && tabs)
      return static_cast<ITabCycle*>(this);
    return nullptr;
  }
  bool onMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) override {
    // The answer is the same whichever key is asked about, so a test chooses the control's
    // behaviour with dlgCode alone.
    if (msg == WM_GETDLGCODE) {
      *result = dlgCode;
      return true;
    }
    // The modifiers' own keys are not of interest.
    if (msg == WM_KEYDOWN && (wParam == VK_SHIFT || wParam == VK_CONTROL))
      return false;
    if (msg == WM_KEYDOWN || msg == EM_SETSEL || msg == EM_UNDO || msg == EM_REDO ||
        (msg == WM_SYSCOMMAND && wParam == SC_CLOSE)) {
      // Only wParam is kept with the name: the key for WM_KEYDOWN, SC_CLOSE for a close. Two
      // entries are equal only if both parts are.
      seen_->push_back({name + " " + messageName(msg), UINT(wParam)});
      // An undoAnswer of 0 tells the sender that nothing was undone, and the key then goes on to
      // the focused control.
      if (msg == EM_UNDO || msg == EM_REDO) {
        *result = undoAnswer;
        return true;
      }
      // The close is only recorded: the window stays for the next key.
      return msg == WM_SYSCOMMAND;
    }
    return false;
  }
  Point getPreferredSize(int, int) override { return Point{20, 20}; }

  bool hasDefault() override { return hasDefault_; }
  bool hasCancel() override { return hasCancel_; }
  void pressDefault() override { seen_->push_back({name + " pressDefault", 0}); }
  void pressCancel() override { seen_->push_back({name + " pressCancel", 0}); }
  // The direction is logged as a number, 1 for forward and 0 for backward.
  void nextTab(bool forward) override { seen_->push_back({name + " nextTab", forward}); }

  static std::string messageName(UINT msg) {
    static std::map<UINT, std::string> const names = {{WM_KEYDOWN, "WM_KEYDOWN"},
                                                      {EM_SETSEL, "EM_SETSEL"},
                                                      {EM_UNDO, "EM_UNDO"},
                                                      {EM_REDO, "EM_REDO"},
                                                      {WM_SYSCOMMAND, "SC_CLOSE"}};
    // at() throws for a message that is not in the table, so a message added to the recording
    // condition in onMessage needs a name here too.
    return names.at(msg);
  }

  std::string name;
  // Null until make has stored the created window, and getInterface answers null for the window
  // until then.
  ref_ptr<Window> window;
  LRESULT dlgCode = 0;
  LRESULT undoAnswer = 0;
  bool buttons = false;
  bool tabs = false;
  bool hasDefault_ = false;
  bool hasCancel_ = false;

 private:
  Seen* seen_;
};

class FocusTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    // Without this filter the loop would hand keys straight to the focused control, and no Tab,
    // Enter or Escape would be treated as dialog keys.
    loop_.addFilter(dialogKeyFilter);
    root_ = make("dialog", nullptr, WS_POPUP | WS_VISIBLE);
    root_->window->setRect(nullptr, Rect(10, 10, 300, 200), 0);
  }
  void TearDown() override {
    // Backwards, so children go before the root, which was made first. Destroying the root first
    // would take the child windows with it.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
      (*it)->window->destroy();
    controls_.clear();
    guitest::GuiTest::TearDown();
  }

  Control* make(std::string name, Control* parent, DWORD style) {
    // The vector may move its references as it grows, but the controls themselves stay where they
    // are, so raw pointers from earlier calls remain good.
    controls_.push_back(new Control(std::move(name), &seen_));
    Control* c = controls_.back();
    c->window = createCanvasWindow(parent ? parent->window.get() : nullptr, c, style, 0, false, false);
    return c;
  }
  // Children are reached in the order they are made. Passing 0 for extra leaves out WS_TABSTOP:
  // Tab passes over such a child, but it can still be found by the arrows or by its interfaces.
  Control* child(std::string name, DWORD extra = WS_TABSTOP) {
    return make(std::move(name), root_, WS_CHILD | WS_VISIBLE | extra);
  }

  // One key (with Ctrl and Shift held when asked) through the loop until the queue is empty.
  void press(int key, bool ctrl = false, bool shift = false) {
    if (ctrl)
      hl::keyDown(VK_CONTROL);
    if (shift)
      hl::keyDown(VK_SHIFT);
    hl::pressKey(key);
    if (shift)
      hl::keyUp(VK_SHIFT);
    if (ctrl)
      hl::keyUp(VK_CONTROL);
    // By now the modifiers are up again, though the key is still queued. It works because key
    // state read while a message is handled belongs to that message, not to the present moment.
    MSG m;
    // PM_NOREMOVE only looks, leaving the message for runOnce, so that it passes through the
    // filter instead of being taken out here.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      loop_.runOnce();
  }
  std::string focused() const {
    HWND f = GetFocus();
    for (auto const& c : controls_)
      if (c->window->getHandle() == f)
        return c->name;
    // A question mark means that a window other than the test's controls has the focus, and "none"
    // that no window has it.
    return f ? "?" : "none";
  }
  // The key messages that reached controls are left out unless asked for.
  Seen take(bool keys = false) {
    Seen out;
    for (auto const& s : seen_)
      if (keys || s.first.find("WM_KEYDOWN") == std::string::npos)
        out.push_back(s);
    // The whole log is emptied, including key messages just left out. A take() followed by
    // take(true) will not show them.
    seen_.clear();
    return out;
  }

  HandleManager loop_;
  // Declared before controls_, so it is destroyed after the controls that hold a pointer to it.
  Seen seen_;
  Control* root_ = nullptr;
  std::vector<ref_ptr<Control>> controls_;
};

TEST_F(FocusTest, TabWrapsBothWaysAndAControlThatWantsTabsKeepsThem) {
  child("t1");
  child("t2");
  Control* t3 = child("t3");
  focusFirstChild(root_->window);
  EXPECT_EQ(focused(), "t1");
  struct Step {
    bool shift;
    const char* want;
  } steps[] = {{false, "t2"}, {false, "t3"}, {false, "t1"}, {true, "t3"},
               {true, "t2"},  {true, "t1"},  {true, "t3"}};
  // From t1 forward: t2, t3, then round to t1. Backward: round to t3, then t2, t1 and t3 again.
  // The walk ends on t3, the control changed next.
  for (Step const& s : steps) {
    press(VK_TAB, false, s.shift);
    EXPECT_EQ(focused(), s.want) << (s.shift ? "Shift+Tab" : "Tab");
  }
  EXPECT_EQ(take(true), Seen{}) << "a consumed Tab reaches no control";

  // The filter has to ask the focused control at each key, since this change comes after t3
  // already has the focus.
  t3->dlgCode = DLGC_WANTTAB;
  press(VK_TAB);
  EXPECT_EQ(focused(), "t3");
  EXPECT_EQ(take(true), (Seen{{"t3 WM_KEYDOWN", VK_TAB}}));
}

TEST_F(FocusTest, TabFromAWindowOutsideTheOrderTriesTheFirstEntry) {
  child("t1");
  child("t2");
  // The root is not an entry in its own tab order, so there is no current position to step from.
  root_->window->setFocus();
  ASSERT_EQ(focused(), "dialog");
  press(VK_TAB);
  EXPECT_EQ(focused(), "t1");
}

TEST_F(FocusTest, ArrowsSkipLabelsButNotPlainControlsAndStillReachTheControl) {
  child("t1");
  Control* label = child("label", 0);
  label->dlgCode = DLGC_STATIC;
  child("plain", 0);
  Control* list = child("list");
  list->dlgCode = DLGC_WANTARROWS;
  focusFirstChild(root_->window);
  // From t1 the next child is the label, whose DLGC_STATIC makes the arrow pass on to "plain".
  // That one has no WS_TABSTOP, so arrows do not ask for a tab stop as Tab does.
  press(VK_RIGHT);
  EXPECT_EQ(focused(), "plain");
  press(VK_DOWN);
  EXPECT_EQ(focused(), "list");
  press(VK_DOWN);
  EXPECT_EQ(focused(), "list") << "a control that wants arrows keeps them";
  press(VK_UP);
  EXPECT_EQ(focused(), "list");
  // Each arrow is logged by the control that had the focus when it was pressed. Moving the focus
  // does not consume the key, unlike Tab.
  EXPECT_EQ(take(true), (Seen{{"t1 WM_KEYDOWN", VK_RIGHT},
                              {"plain WM_KEYDOWN", VK_DOWN},
                              {"list WM_KEYDOWN", VK_DOWN},
                              {"list WM_KEYDOWN", VK_UP}}));
  list->dlgCode = 0;
  press(VK_LEFT);
  EXPECT_EQ(focused(), "plain") << "backward past nothing static";
}

TEST_F(FocusTest, AnEnteredFieldSelectsAllOfItsText) {
  child("t1");
  Control* edit = child("edit");
  edit->dlgCode = DLGC_HASSETSEL;
  focusFirstChild(root_->window);
  press(VK_TAB);
  EXPECT_EQ(focused(), "edit");
  Seen got = take();
  // One entry, so the selection is set once on entering. Only the name is compared, because the
  // log does not keep the lParam half of the range.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "edit EM_SETSEL");
}

TEST_F(FocusTest, EnterPressesTheDefaultButtonAndOtherwiseReachesTheControl) {
  Control* field = child("field");
  // The toolbar never has the focus here; the filter must find it among the dialog's children.
  Control* bar = child("toolbar", 0);
  bar->buttons = true;
  focusFirstChild(root_->window);
  press(VK_RETURN);
  EXPECT_EQ(take(true), (Seen{{"field WM_KEYDOWN", VK_RETURN}})) << "no default item: not consumed";
  bar->hasDefault_ = true;
  press(VK_RETURN);
  EXPECT_EQ(take(true), (Seen{{"toolbar pressDefault", 0}}));
  // The default button is still there, but a focused control that wants all keys comes before it.
  field->dlgCode = DLGC_WANTALLKEYS;
  press(VK_RETURN);
  EXPECT_EQ(take(true), (Seen{{"field WM_KEYDOWN", VK_RETURN}}));
}

TEST_F(FocusTest, CtrlTabSwitchesTabsBothWays) {
  child("field");
  Control* tabs = child("tabs", 0);
  focusFirstChild(root_->window);
  press(VK_TAB, true);
  EXPECT_EQ(take(true), (Seen{{"field WM_KEYDOWN", VK_TAB}})) << "nothing with tabs: not consumed";
  tabs->tabs = true;
  press(VK_TAB, true);
  press(VK_TAB, true, true);
  EXPECT_EQ(take(true), (Seen{{"tabs nextTab", 1}, {"tabs nextTab", 0}}));
}

TEST_F(FocusTest, ClosingKeysAskTheRootToClose) {
  child("field");
  Control* bar = child("toolbar", 0);
  // The toolbar offers the buttons interface but hasCancel_ is still off, so Escape falls through
  // to closing the root.
  bar->buttons = true;
  focusFirstChild(root_->window);
  press(VK_ESCAPE);
  press(VK_F4, true);
  EXPECT_EQ(take(), (Seen{{"dialog SC_CLOSE", SC_CLOSE}, {"dialog SC_CLOSE", SC_CLOSE}}));
  EXPECT_TRUE(root_->window->getHandle()) << "the root chose to stay";
  press(VK_F4);
  EXPECT_EQ(take(true), (Seen{{"field WM_KEYDOWN", VK_F4}})) << "F4 alone is the control's";

  bar->hasCancel_ = true;
  press(VK_ESCAPE);
  // A cancel item comes before closing: the root sees no SC_CLOSE this time.
  EXPECT_EQ(take(), (Seen{{"toolbar pressCancel", 0}}));

  // The main window: Escape without a cancel item is consumed and does nothing; Ctrl+F4 still
  // asks it to close.
  bar->hasCancel_ = false;
  setTopWindow(root_->window);
  press(VK_ESCAPE);
  // Key messages are included here, so the empty log shows that the field did not get the Escape
  // either.
  EXPECT_EQ(take(true), Seen{});
  press(VK_F4, true);
  EXPECT_EQ(take(), (Seen{{"dialog SC_CLOSE", SC_CLOSE}}));
  // The top window is set through a free function and would outlast this test, so it is reset
  // before the root is destroyed.
  setTopWindow(nullptr);
}

TEST_F(FocusTest, UndoStaysInATextFieldAndOtherwiseReachesTheRoot) {
  Control* edit = child("edit");
  edit->dlgCode = DLGC_HASSETSEL;
  Control* list = child("list");
  edit->window->setFocus();
  // Drops whatever giving the focus directly has logged, so that the next take holds only the two
  // undo keys.
  take();
  press('Z', true);
  press('Y', true);
  EXPECT_EQ(take(true), (Seen{{"edit WM_KEYDOWN", 'Z'}, {"edit WM_KEYDOWN", 'Y'}}))
      << "the field undoes its own typing";

  list->window->setFocus();
  press('Z', true);
  // The order matters: the root is offered the undo first, and only its answer of 0 lets the key
  // through to the list.
  EXPECT_EQ(take(true), (Seen{{"dialog EM_UNDO", 0}, {"list WM_KEYDOWN", 'Z'}}))
      << "a root that does nothing with it leaves the key to the control";
  root_->undoAnswer = 1;
  press('Z', true);
  press('Y', true);
  EXPECT_EQ(take(true), (Seen{{"dialog EM_UNDO", 0}, {"dialog EM_REDO", 0}}));
  // Without Ctrl, Z is ordinary typing, and the root is not asked even though it would now accept
  // an undo.
  press('Z');
  EXPECT_EQ(take(true), (Seen{{"list WM_KEYDOWN", 'Z'}}));
}

TEST_F(FocusTest, F11ReachesTheFrame) {
  child("field");
  focusFirstChild(root_->window);
  press(VK_F11);
  // The key message is sent to the root in place of the focused field, which sees nothing of it.
  EXPECT_EQ(take(true), (Seen{{"dialog WM_KEYDOWN", VK_F11}}));
}

}  // namespace
