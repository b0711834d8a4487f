// Keys through the raw-input path: the characters TranslateMessage makes (control codes, the
// keypad, OEM keys with and without Shift, sided modifiers), Win32's lParam bits, system keys,
// routing to the focus of the moment a key is read, and the rules of SetFocus.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace {

namespace input = platform::headless;

// Fixture shared by the key tests. SetUp builds a popup with two children, gives child_ the focus
// and narrows the log to the six key messages. A test then sends input, pumps and compares the
// log. Input is only queued when sent and is handled inside pumpUntilIdle, so a check made before
// the pump sees the old state.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::install();
    Log::get().reset();
    trace::registerClass(u"plain");
    top_ = trace::create("top", u"plain", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 150);
    child_ = trace::create("child", u"plain", WS_CHILD | WS_VISIBLE, top_, 10, 10, 50, 50);
    other_ = trace::create("other", u"plain", WS_CHILD | WS_VISIBLE, top_, 100, 10, 50, 50);
    // The focus is set and the queue pumped before the log is cleared, so messages from creating
    // and focusing windows stay out of the expected sequences.
    SetFocus(child_);
    platform::pumpUntilIdle();
    Log::get().clear();
    Log::get().only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
  }
  void TearDown() override {
    Log::get().reset();
    // The Alt+F4 test has already destroyed top_ by the time this runs, hence the check.
    if (IsWindow(top_))
      DestroyWindow(top_);
    platform::pumpUntilIdle();
  }
  // The characters the focus hears for a key pressed with others held.
  std::vector<WPARAM> charactersOf(std::vector<int> const& held, int key) {
    // Cleared on entry and again on exit, so a call sees its own key alone and can be repeated for
    // a table of cases.
    Log::get().clear();
    for (int k : held)
      input::keyDown(k);
    input::pressKey(key);
    // Held keys come up in reverse order. One left down would act as a modifier on the next case.
    for (auto k = held.rbegin(); k != held.rend(); ++k)
      input::keyUp(*k);
    platform::pumpUntilIdle();
    std::vector<WPARAM> chars;
    // The log also holds the presses and releases, so just the two character messages are picked
    // out; with Alt held the character comes as WM_SYSCHAR. A key such as VK_LEFT leaves the
    // result empty.
    for (trace::Seen const& s : Log::get().seen())
      if (s.message == WM_CHAR || s.message == WM_SYSCHAR)
        chars.push_back(s.wParam);
    Log::get().clear();
    return chars;
  }
  HWND top_ = nullptr;
  HWND child_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(KeyboardTest, KeysMakeTheCharactersOfTheLayoutAndTheControlCodes) {
  struct Case {
    std::vector<int> held;
    int key;
    std::vector<WPARAM> chars;
  };
  // Ctrl with a letter gives the letter's place in the alphabet, 'C' (0x43) less 0x40 being 3 and
  // 'Z' 26, and Shift does not alter it: Ctrl+Shift+X is 24. Ctrl also changes Enter from 13 to 10
  // and Backspace from 8 to 0x7F. An empty list means the key must make no character at all.
  const Case cases[] = {
      {{}, 'A', {'a'}},
      {{VK_SHIFT}, 'A', {'A'}},
      {{VK_LSHIFT}, 'A', {'A'}},  // the left Shift alone used to leave VK_SHIFT up
      {{VK_RSHIFT}, 'A', {'A'}},
      {{VK_CONTROL}, 'C', {3}},
      {{VK_CONTROL}, 'A', {1}},
      {{VK_RCONTROL}, 'Z', {26}},
      {{VK_CONTROL}, 'V', {22}},
      {{VK_CONTROL, VK_SHIFT}, 'X', {24}},
      {{}, VK_RETURN, {'\r'}},
      {{}, VK_TAB, {'\t'}},
      {{}, VK_BACK, {8}},
      {{}, VK_ESCAPE, {27}},
      {{}, VK_SPACE, {' '}},
      {{VK_CONTROL}, VK_RETURN, {10}},
      {{VK_CONTROL}, VK_BACK, {0x7F}},
      {{VK_CONTROL}, VK_OEM_4, {0x1B}},
      {{VK_CONTROL}, '1', {}},
      {{}, VK_NUMPAD0 + 7, {'7'}},
      {{}, VK_ADD, {'+'}},
      {{}, VK_SUBTRACT, {'-'}},
      {{}, VK_MULTIPLY, {'*'}},
      {{}, VK_DIVIDE, {'/'}},
      {{}, VK_DECIMAL, {'.'}},
      {{}, VK_OEM_MINUS, {'-'}},
      {{VK_SHIFT}, VK_OEM_MINUS, {'_'}},
      {{}, VK_OEM_PLUS, {'='}},
      {{VK_SHIFT}, VK_OEM_PLUS, {'+'}},
      {{}, VK_OEM_1, {';'}},
      {{VK_SHIFT}, VK_OEM_1, {':'}},
      {{}, VK_OEM_7, {'\''}},
      {{VK_RSHIFT}, VK_OEM_7, {'"'}},
      {{VK_SHIFT}, '1', {'!'}},
      {{}, VK_LEFT, {}},
      {{}, VK_F5, {}},
      {{}, VK_DELETE, {}},
      {{VK_MENU}, 'X', {'x'}},  // a WM_SYSCHAR
  };
  for (Case const& c : cases)
    EXPECT_EQ(charactersOf(c.held, c.key), c.chars)
        << "key " << c.key << " with " << c.held.size() << " held";
}

// In lParam the low word is the repeat count, the next byte the scan code, and the top byte holds
// flags. For 'A' (scan 0x1E) the repeat adds bit 30, already down, giving 0x401E0001, and the
// release adds bit 31 too, giving 0xC01E0001. Bit 24 marks extended keys such as right Ctrl,
// 0x011D0001. Bit 29 says Alt is down: set for X, 0x202D0001, but clear for F10 and for the
// release of Alt itself.
const trace::Scenario keyBits{
    "key lParam bits",
    {
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, 'A', 0x001E0001},
        {"child", WM_CHAR, Posted | CheckW, 'a'},
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, 'A', 0x401E0001},  // autorepeat
        {"child", WM_CHAR, Posted | CheckW, 'a'},
        {"child", WM_KEYUP, Posted | CheckW | CheckL, 'A', LPARAM(0xC01E0001u)},
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, VK_SHIFT, 0x002A0001},
        {"child", WM_KEYUP, Posted | CheckW | CheckL, VK_SHIFT, LPARAM(0xC02A0001u)},
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, VK_SHIFT, 0x00360001},
        {"child", WM_KEYUP, Posted | CheckW | CheckL, VK_SHIFT, LPARAM(0xC0360001u)},
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, VK_CONTROL, 0x011D0001},
        {"child", WM_KEYUP, Posted | CheckW | CheckL, VK_CONTROL, LPARAM(0xC11D0001u)},
        {"child", WM_KEYDOWN, Posted | CheckW | CheckL, VK_LEFT, 0x014B0001},
        {"child", WM_KEYUP, Posted | CheckW | CheckL, VK_LEFT, LPARAM(0xC14B0001u)},
        {"child", WM_SYSKEYDOWN, Posted | CheckW | CheckL, VK_F10, 0x00440001},
        {"child", WM_SYSKEYUP, Posted | CheckW | CheckL, VK_F10, LPARAM(0xC0440001u)},
        {"child", WM_SYSKEYDOWN, Posted | CheckW | CheckL, VK_MENU, 0x20380001},
        {"child", WM_SYSKEYDOWN, Posted | CheckW | CheckL, 'X', 0x202D0001},
        {"child", WM_SYSCHAR, Posted | CheckW | CheckL, 'x', 0x202D0001},
        {"child", WM_SYSKEYUP, Posted | CheckW | CheckL, 'X', LPARAM(0xE02D0001u)},
        {"child", WM_SYSKEYUP, Posted | CheckW | CheckL, VK_MENU, LPARAM(0xC0380001u)},
    }};

TEST_F(KeyboardTest, KeyMessagesCarryScanCodesAndStateBits) {
  // Two presses with no release between them are what make the autorepeat. The order of all the
  // input below must match keyBits entry by entry.
  input::keyDown('A');
  input::keyDown('A');
  input::keyUp('A');
  // Both Shift keys arrive with VK_SHIFT in wParam; the scan codes 0x2A and 0x36 alone tell the
  // sides apart.
  input::pressKey(VK_LSHIFT);
  input::pressKey(VK_RSHIFT);
  input::pressKey(VK_RCONTROL);
  input::pressKey(VK_LEFT);
  input::pressKey(VK_F10);
  input::keyDown(VK_MENU);
  input::pressKey('X');
  input::keyUp(VK_MENU);
  platform::pumpUntilIdle();
  expectSequence(keyBits);
}

TEST_F(KeyboardTest, GetKeyStateTellsSidesAsOfTheMessageHandled) {
  struct State {
    SHORT shift, left, right;
  };
  std::vector<State> seen;
  // The state is sampled while the message is being handled. By the time the pump returns every
  // key is up again, and a sample taken then would show nothing.
  Log::get().react = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && w == 'A')
      seen.push_back({GetKeyState(VK_SHIFT), GetKeyState(VK_LSHIFT), GetKeyState(VK_RSHIFT)});
    return std::nullopt;
  };
  input::keyDown(VK_LSHIFT);
  input::pressKey('A');
  // Right Shift goes down before left Shift comes up, so the second 'A' is typed with the right
  // one alone and VK_SHIFT must not drop in between.
  input::keyDown(VK_RSHIFT);
  input::keyUp(VK_LSHIFT);
  input::pressKey('A');
  input::keyUp(VK_RSHIFT);
  input::pressKey('A');
  // Nothing read yet: the thread's key state has not moved.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  platform::pumpUntilIdle();
  ASSERT_EQ(seen.size(), 3u);
  // A key that is down has the high bit of its SHORT set, so negative means down and zero or more
  // means up.
  EXPECT_LT(seen[0].shift, 0);
  EXPECT_LT(seen[0].left, 0);
  EXPECT_GE(seen[0].right, 0);
  EXPECT_LT(seen[1].shift, 0);
  EXPECT_GE(seen[1].left, 0);
  EXPECT_LT(seen[1].right, 0);
  EXPECT_GE(seen[2].shift, 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 1);
}

TEST_F(KeyboardTest, AltF4ClosesTheFrameThroughItsDefaultProcessing) {
  // Replaces the fixture's filter. WM_SYSKEYUP is left out, so the releases of F4 and Alt do not
  // appear in the sequence.
  Log::get().only({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE});
  input::keyDown(VK_MENU);
  input::pressKey(VK_F4);
  input::keyUp(VK_MENU);
  platform::pumpUntilIdle();
  // The keys go to child_, which has the focus, yet the close command must land on top_, its
  // frame.
  expectSequence("alt f4", {
                               {"child", WM_SYSKEYDOWN, Posted | CheckW, VK_MENU},
                               {"child", WM_SYSKEYDOWN, Posted | CheckW, VK_F4},
                               {"top", WM_SYSCOMMAND, DefProc | CheckW, SC_CLOSE},
                               {"top", WM_CLOSE, DefProc},
                           });
  EXPECT_FALSE(IsWindow(top_));
}

// A display tells the keyboard as it is after its events went elsewhere: a key held here that
// is up there goes up in the key state, with no message for the focus (which never saw it go
// down); keys still held stay down.
TEST_F(KeyboardTest, AKeyThatWentUpUnseenIsUpWithoutAMessage) {
  input::keyDown(VK_LMENU);
  input::keyDown(VK_LSHIFT);
  platform::pumpUntilIdle();
  // Alt has to be down in the thread's key state first, or the checks for it being up would prove
  // nothing.
  ASSERT_LT(GetKeyState(VK_MENU), 0);
  Log::get().clear();
  // Indexed by virtual key. Only left Shift is marked, so left Alt is reported as up.
  bool held[256] = {};
  held[VK_LSHIFT] = true;
  platform::inputKeysHeld(held);
  platform::pumpUntilIdle();
  expectSequence("Alt went up unseen", {});
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  EXPECT_GE(GetKeyState(VK_LMENU), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // Left queued: charactersOf pumps it along with its own keys and collects characters alone, so
  // this release does not show in the result.
  input::keyUp(VK_LSHIFT);
  // Ctrl+A is Ctrl+A again.
  EXPECT_EQ(charactersOf({VK_LCONTROL}, 'A'), std::vector<WPARAM>{1});
}

TEST_F(KeyboardTest, AKeyTypedAfterTabReachesTheFocusTabMovedTo) {
  Log::get().react = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (h == child_ && m == WM_KEYDOWN && w == VK_TAB)
      SetFocus(other_);
    return std::nullopt;
  };
  // Both keys are queued before either is read. Were the target window fixed at queueing time, 'B'
  // would go to child_.
  input::pressKey(VK_TAB);
  input::pressKey('B');
  platform::pumpUntilIdle();
  // TranslateMessage runs before the dispatch that moves the focus, so the tab character still
  // goes to child_, while the release of Tab, read afterwards, goes to other_.
  expectSequence("tab then key", {
                                     {"child", WM_KEYDOWN, Posted | CheckW, VK_TAB},
                                     {"child", WM_CHAR, Posted | CheckW, '\t'},
                                     {"other", WM_KEYUP, Posted | CheckW, VK_TAB},
                                     {"other", WM_KEYDOWN, Posted | CheckW, 'B'},
                                     {"other", WM_CHAR, Posted | CheckW, 'b'},
                                     {"other", WM_KEYUP, Posted | CheckW, 'B'},
                                 });
}

TEST_F(KeyboardTest, CharactersAboveTheBasicPlaneComeAsTwoUnits) {
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00. Typed this way, the characters come without key messages.
  input::typeChars(u"\U0001F600");
  // The third argument replaces the character the layout would give for Q. U+10437 splits into
  // 0xD801 and 0xDC37, and both halves must come between press and release.
  platform::inputKey('Q', true, U'\U00010437');
  platform::inputKey('Q', false);
  platform::pumpUntilIdle();
  expectSequence("surrogates", {
                                   {"child", WM_CHAR, Posted | CheckW, 0xD83D},
                                   {"child", WM_CHAR, Posted | CheckW, 0xDE00},
                                   {"child", WM_KEYDOWN, Posted | CheckW, 'Q'},
                                   {"child", WM_CHAR, Posted | CheckW, 0xD801},
                                   {"child", WM_CHAR, Posted | CheckW, 0xDC37},
                                   {"child", WM_KEYUP, Posted | CheckW, 'Q'},
                               });
}

TEST_F(KeyboardTest, SetFocusRefusesStaleMessageOnlyAndForeignWindows) {
  HWND gone = trace::create("gone", u"plain", WS_CHILD, top_);
  DestroyWindow(gone);
  EXPECT_EQ(SetFocus(gone), nullptr);
  EXPECT_EQ(GetFocus(), child_);
  HWND messageOnly =
      CreateWindowExW(0, u"plain", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(messageOnly, nullptr);
  EXPECT_EQ(SetFocus(messageOnly), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFocus(), child_);
  DestroyWindow(messageOnly);

  // The second thread must stay alive while its window is tried, because a thread's windows are
  // destroyed when it ends and the handle would then be merely stale.
  std::mutex m;
  std::condition_variable cv;
  HWND foreign = nullptr;
  bool done = false;
  std::thread t([&] {
    HWND h = CreateWindowExW(0, u"plain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::unique_lock lock(m);
    foreign = h;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return foreign != nullptr; });
  }
  EXPECT_EQ(SetFocus(foreign), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFocus(), child_);
  EXPECT_EQ(SetCapture(foreign), nullptr);
  {
    // Set under the mutex so that the other thread cannot miss it between testing the condition
    // and going to sleep; join would then never return.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  t.join();
}

TEST_F(KeyboardTest, DisablingTheFocusOrTheCaptureWindowDropsIt) {
  Log::get().only({WM_KILLFOCUS, WM_CAPTURECHANGED});
  // Focus and capture sit on different windows, so each EnableWindow call shows its own effect.
  SetCapture(other_);
  EnableWindow(child_, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EnableWindow(other_, FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  // The checked lParam of 0 means that no other window gained the capture.
  expectSequence("disabled", {
                                 {"child", WM_KILLFOCUS},
                                 {"other", WM_CAPTURECHANGED, CheckL, 0, 0},
                             });
}

}  // namespace
