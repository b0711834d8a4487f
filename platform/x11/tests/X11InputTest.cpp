// X input through the raw-input path, driven by xdotool (XTEST) as a foreign client: each key
// case gives the same messages as the same keys injected on the headless keyboard; typed text
// arrives as the layout's characters; buttons 1-3 and the wheel (buttons 4 and 5) as tables;
// key and button events another client sends (keycode 0 among them) are dropped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MessageTrace.h"
#include "XvfbFixture.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

using trace::CheckL;
using trace::CheckW;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace x11test {
namespace {

namespace input = platform::headless;

class X11InputTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (managed()) {
      std::string why;
      if (!startWindowManager(&why))
        GTEST_SKIP() << why;
    }
    trace::registerClass(u"x11input", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1)));
    Log::get().reset();
    window_ = trace::create("frame", u"x11input", WS_OVERLAPPEDWINDOW, nullptr, 100, 100, 400, 300);
    ASSERT_NO_FATAL_FAILURE(showFramed(window_));
    ASSERT_EQ(GetFocus(), window_);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_))
      DestroyWindow(window_);
    Log::get().reset();
    X11Test::TearDown();
  }
  std::vector<trace::Seen> take() {
    std::vector<trace::Seen> seen = Log::get().seen();
    Log::get().clear();
    return seen;
  }
  // Moves the pointer to a point of a window's client area (xdotool, waiting until it is there),
  // with `then` xdotool's commands after the move; answers xdotool's status.
  int pointAt(HWND hwnd, POINT client, const std::string& then = std::string()) {
    ClientToScreen(hwnd, &client);
    return run("xdotool mousemove --sync " + std::to_string(client.x) + " " + std::to_string(client.y) +
               (then.empty() ? "" : " " + then));
  }
  // Shows a top-level window and lets it settle, framed by the window manager when there is one.
  void showFramed(HWND hwnd, int command = SW_SHOW) {
    ShowWindow(hwnd, command);
    UpdateWindow(hwnd);
    settle();
    if (managed()) {
      ASSERT_TRUE(settleUntilFramed(hwnd));
    }
  }
  // Under a window manager (twm), as people run the program.
  virtual bool managed() const { return false; }
  void closeAWindowWithAltF4();
  void altF4ThenCtrlA();
  void clickOnAnInactiveWindowsButton();
  void keysToAQuestion();
  void clicksOnAnOwnedWindowAfterItsOwner();
  void aClickedWindowComesOverTheOneThatCoveredIt();
  HWND window_ = nullptr;
};

class X11ManagedInputTest : public X11InputTest {
 protected:
  bool managed() const override { return true; }
};

std::string describe(const std::vector<trace::Seen>& seen) {
  std::string out;
  char line[96];
  for (const trace::Seen& s : seen) {
    std::snprintf(line, sizeof line, "%s %lx %lx\n", trace::messageName(s.message).c_str(),
                  static_cast<unsigned long>(s.wParam), static_cast<unsigned long>(DWORD(s.lParam)));
    out += line;
  }
  return out;
}

TEST_F(X11InputTest, KeysGiveTheMessagesOfTheHeadlessKeyboard) {
  struct Case {
    const char* keys;  // xdotool key arguments
    std::function<void()> headless;
  } const cases[] = {
      {"a", [] { input::pressKey('A'); }},
      // xdotool lets the modifiers go before the key.
      {"shift+a",
       [] {
         input::keyDown(VK_LSHIFT);
         input::keyDown('A');
         input::keyUp(VK_LSHIFT);
         input::keyUp('A');
       }},
      {"ctrl+c",
       [] {
         input::keyDown(VK_LCONTROL);
         input::keyDown('C');
         input::keyUp(VK_LCONTROL);
         input::keyUp('C');
       }},
      {"Return Tab BackSpace Escape",
       [] {
         for (int vk : {VK_RETURN, VK_TAB, VK_BACK, VK_ESCAPE})
           input::pressKey(vk);
       }},
      {"semicolon comma period slash minus equal",
       [] {
         for (int vk : {VK_OEM_1, VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_MINUS, VK_OEM_PLUS})
           input::pressKey(vk);
       }},
      {"F5 Left Home Delete",
       [] {
         for (int vk : {VK_F1 + 4, VK_LEFT, VK_HOME, VK_DELETE})
           input::pressKey(vk);
       }},
      {"KP_Multiply KP_Add KP_Subtract KP_Divide",
       [] {
         for (int vk : {VK_MULTIPLY, VK_ADD, VK_SUBTRACT, VK_DIVIDE})
           input::pressKey(vk);
       }},
      {"shift+1 Shift_R Control_R",
       [] {
         input::keyDown(VK_LSHIFT);
         input::keyDown('1');
         input::keyUp(VK_LSHIFT);
         input::keyUp('1');
         // xdotool holds the left key of the same kind around a right-hand modifier.
         input::keyDown(VK_LSHIFT);
         input::keyDown(VK_RSHIFT);
         input::keyUp(VK_LSHIFT);
         input::keyUp(VK_RSHIFT);
         input::keyDown(VK_LCONTROL);
         input::keyDown(VK_RCONTROL);
         input::keyUp(VK_LCONTROL);
         input::keyUp(VK_RCONTROL);
       }},
  };
  Log::get().only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    take();
    ASSERT_EQ(run(std::string("xdotool key ") + c.keys), 0);
    settle();
    std::vector<trace::Seen> fromX = take();
    c.headless();
    platform::pumpUntilIdle();
    std::vector<trace::Seen> fromHeadless = take();
    EXPECT_FALSE(fromX.empty());
    EXPECT_EQ(describe(fromX), describe(fromHeadless));
  }
}

TEST_F(X11InputTest, TypedTextArrivesAsTheLayoutsCharacters) {
  // A layout with the letters on keys of their own (xdotool binds missing ones only for the
  // moment of the key, which ends before this client reads it).
  ::Display* other = XOpenDisplay(server_.name().c_str());
  ASSERT_TRUE(other);
  KeySym syms[] = {XK_udiaeresis, XK_ssharp, 0x1002713};
  for (int i = 0; i < 3; ++i)
    XChangeKeyboardMapping(other, 200 + i, 1, &syms[i], 1);
  XSync(other, False);
  XCloseDisplay(other);
  settle();
  Log::get().only({WM_CHAR});
  take();
  ASSERT_EQ(run("xdotool type 'Grüße ✓'"), 0);
  settle();
  std::u16string typed;
  for (const trace::Seen& s : take())
    typed += char16_t(s.wParam);
  EXPECT_EQ(typed, u"Grüße ✓");
}

TEST_F(X11InputTest, ButtonsAndTheWheel) {
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  std::string at = std::to_string(origin.x + 40) + " " + std::to_string(origin.y + 30);
  Log::get().only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP,
                   WM_MOUSEWHEEL});
  take();
  ASSERT_EQ(run("xdotool mousemove --sync " + at + " click 1 click 3 click 2 click 4 click 5"), 0);
  settle();
  LPARAM client = MAKELPARAM(40, 30), screen = MAKELPARAM(origin.x + 40, origin.y + 30);
  expectSequence("buttons",
                 {{"frame", WM_LBUTTONDOWN, Posted | CheckW | CheckL, MK_LBUTTON, client},
                  {"frame", WM_LBUTTONUP, Posted | CheckW | CheckL, 0, client},
                  {"frame", WM_RBUTTONDOWN, Posted | CheckW | CheckL, MK_RBUTTON, client},
                  {"frame", WM_RBUTTONUP, Posted | CheckW | CheckL, 0, client},
                  {"frame", WM_MBUTTONDOWN, Posted | CheckW | CheckL, MK_MBUTTON, client},
                  {"frame", WM_MBUTTONUP, Posted | CheckW | CheckL, 0, client},
                  {"frame", WM_MOUSEWHEEL, Posted | CheckW | CheckL, MAKEWPARAM(0, 120), screen},
                  {"frame", WM_MOUSEWHEEL, Posted | CheckW | CheckL, MAKEWPARAM(0, WORD(-120)), screen}});
}

// Another client on the display sends our window key presses with keycode 0 (which the built-in
// input method once looked up into compose state never set, and crashed), ordinary keys, and
// button presses: none is taken as input, and the window still answers the real keyboard.
TEST_F(X11InputTest, KeysAndButtonsAnotherClientSendsAreDropped) {
  ::Display* other = XOpenDisplay(server_.name().c_str());
  ASSERT_TRUE(other);
  Window target = xWindow(window_);
  ASSERT_NE(target, 0ul);
  Log::get().only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_LBUTTONDOWN,
                   WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEWHEEL});
  take();
  struct Forged {
    int type;
    unsigned code;  // keycode or button
    unsigned state;
  } const forged[] = {
      {KeyPress, 0, 0},          {KeyRelease, 0, 0},          {KeyPress, 0, ShiftMask},
      {KeyPress, 38, 0},         {KeyRelease, 38, 0},         {KeyPress, 36, ControlMask},
      {ButtonPress, Button1, 0}, {ButtonRelease, Button1, 0}, {ButtonPress, Button3, 0},
      {ButtonPress, Button4, 0},
  };
  for (int round = 0; round < 3; ++round) {
    for (Forged const& f : forged) {
      XEvent e{};
      e.type = f.type;
      if (f.type == KeyPress || f.type == KeyRelease) {
        e.xkey.window = target;
        e.xkey.root = DefaultRootWindow(other);
        e.xkey.keycode = f.code;
        e.xkey.state = f.state;
        e.xkey.same_screen = True;
        XSendEvent(other, target, True, KeyPressMask | KeyReleaseMask, &e);
      } else {
        e.xbutton.window = target;
        e.xbutton.root = DefaultRootWindow(other);
        e.xbutton.button = f.code;
        e.xbutton.x = e.xbutton.y = 20;
        e.xbutton.same_screen = True;
        XSendEvent(other, target, True, ButtonPressMask | ButtonReleaseMask, &e);
      }
    }
  }
  XSync(other, False);
  XCloseDisplay(other);
  settle();
  EXPECT_EQ(describe(take()), "");
  ASSERT_EQ(run("xdotool key a"), 0);
  settle();
  std::vector<trace::Seen> real = take();
  ASSERT_FALSE(real.empty()) << "the window no longer answers the keyboard";
  EXPECT_EQ(real.front().message, UINT(WM_KEYDOWN));
}

// Closes a window of its own with Alt+F4, the Alt let go once the window is gone (as people
// close the bandwidth test window), and activates the fixture's window again.
void X11InputTest::closeAWindowWithAltF4() {
  HWND closing = trace::create("closing", u"x11input", WS_OVERLAPPEDWINDOW, nullptr, 600, 100, 200, 150);
  ASSERT_NO_FATAL_FAILURE(showFramed(closing));
  ASSERT_EQ(GetFocus(), closing);
  // The pointer on the window (a window manager that gives the focus to the window under the
  // pointer gives it this one), where nothing of ours is left once it closes: with the focus
  // on the root, X gives keys to the window under the pointer.
  ASSERT_EQ(pointAt(closing, POINT{100, 75}), 0);
  settle();
  ASSERT_EQ(run("xdotool keydown alt key F4"), 0);
  settle();
  ASSERT_FALSE(IsWindow(closing)) << "Alt+F4 did not close the window";
  ASSERT_EQ(run("xdotool keyup alt"), 0);
  settle();
  SetActiveWindow(window_);
  ASSERT_EQ(pointAt(window_, POINT{200, 150}), 0);
  settle();
  ASSERT_EQ(GetFocus(), window_);
}

// Alt+F4 closes the window the Alt went down in, and the X focus goes with it: the Alt's
// release reaches none of our windows. The next window to take the focus still gets Ctrl+A as
// Ctrl+A (control code 1), not as the "a" of a keyboard that believes Alt is down.
void X11InputTest::altF4ThenCtrlA() {
  ASSERT_NO_FATAL_FAILURE(closeAWindowWithAltF4());
  Log::get().only({WM_CHAR, WM_SYSKEYUP, WM_KEYUP});
  take();
  ASSERT_EQ(run("xdotool key ctrl+a"), 0);
  settle();
  std::vector<trace::Seen> seen = take();
  std::string chars;
  for (const trace::Seen& s : seen) {
    EXPECT_NE(s.message, UINT(WM_SYSKEYUP)) << "a key release nobody saw go down";
    if (s.message == WM_CHAR)
      chars += std::to_string(s.wParam) + " ";
  }
  EXPECT_EQ(chars, "1 ");
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

TEST_F(X11InputTest, AKeyThatWentUpAfterItsWindowClosedIsUpForTheNextWindow) {
  altF4ThenCtrlA();
}

TEST_F(X11ManagedInputTest, AKeyThatWentUpAfterItsWindowClosedIsUpForTheNextWindow) {
  altF4ThenCtrlA();
}

// A click on a button of an inactive window activates the window and presses the button: one
// click, as on Win32 (WM_MOUSEACTIVATE answered MA_ACTIVATE passes the click on).
// After a window closed with Alt+F4, as in the report that found both.
void X11InputTest::clickOnAnInactiveWindowsButton() {
  ASSERT_NO_FATAL_FAILURE(closeAWindowWithAltF4());
  int clicked = 0;
  static int* counter = nullptr;
  counter = &clicked;
  bool registered = registerTestClass(
      u"x11clickparent",
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && counter)
          ++*counter;
        return DefWindowProcW(h, m, w, l);
      },
      COLOR_BTNFACE);
  ASSERT_TRUE(registered);
  HWND dialog = CreateWindowExW(0, u"x11clickparent", u"Question", WS_OVERLAPPED | WS_CAPTION, 600, 100, 240,
                                120, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  HWND button = CreateWindowExW(0, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 30, 100,
                                30, dialog, reinterpret_cast<HMENU>(std::uintptr_t(2)), nullptr, nullptr);
  ASSERT_TRUE(button);
  ASSERT_NO_FATAL_FAILURE(showFramed(dialog, SW_SHOWNOACTIVATE));
  SetActiveWindow(window_);
  settle();
  ASSERT_EQ(GetActiveWindow(), window_);
  ASSERT_EQ(pointAt(button, POINT{50, 15}, "click 1"), 0);
  settle();
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(clicked, 1);
  counter = nullptr;
  DestroyWindow(dialog);
}

// After a window closed with Alt+F4, as in the report that found both: Enter, Escape, Space
// and Tab reach the question's focused button as keys (with Alt believed down, they came as
// system keys, which the question ignored). The pointer then leaves the question for the
// desktop and moves onto the disabled owner: a manager whose focus follows the pointer gives
// the owner the focus, and the question is active again (the focus given to the disabled
// owner was dropped, and the keys with it).
void X11InputTest::keysToAQuestion() {
  ASSERT_NO_FATAL_FAILURE(closeAWindowWithAltF4());
  // As a dialog does, the question hands the focus it gets to its button.
  bool registered = registerTestClass(
      u"x11question",
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SETFOCUS)
          if (HWND button = GetWindow(h, GW_CHILD)) {
            SetFocus(button);
            return 0;
          }
        return DefWindowProcW(h, m, w, l);
      },
      COLOR_BTNFACE);
  ASSERT_TRUE(registered);
  HWND question =
      CreateWindowExW(0, u"x11question", u"Discard Changes", WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, 650,
                      500, 300, 120, window_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(question);
  HWND yes = CreateWindowExW(0, u"BUTTON", u"Yes", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 40, 40, 80, 30,
                             question, reinterpret_cast<HMENU>(std::uintptr_t(6)), nullptr, nullptr);
  ASSERT_TRUE(yes);
  Log::get().name(yes, "yes");
  EnableWindow(window_, FALSE);
  ASSERT_NO_FATAL_FAILURE(showFramed(question));
  SetFocus(yes);
  settle();
  ASSERT_EQ(pointAt(question, POINT{60, 60}), 0);
  settle();
  // Over nothing of ours for a moment (the focus then follows the pointer to the root).
  ASSERT_EQ(run("xdotool mousemove --sync 1200 20"), 0);
  settle();
  ASSERT_EQ(pointAt(window_, POINT{200, 150}), 0);
  settle();
  EXPECT_EQ(GetActiveWindow(), question);
  EXPECT_EQ(GetFocus(), yes);
  // Recorded through a subclass of the button.
  static std::vector<WPARAM>* keys = nullptr;
  static WNDPROC buttonProc = nullptr;
  std::vector<WPARAM> heard;
  keys = &heard;
  buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      yes, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && keys)
          keys->push_back(m == WM_KEYDOWN ? w : 0x10000 | w);
        return CallWindowProcW(buttonProc, h, m, w, l);
      })));
  ASSERT_EQ(run("xdotool key Return Escape space Tab"), 0);
  settle();
  EXPECT_EQ(heard, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE, VK_SPACE, VK_TAB}));
  keys = nullptr;
  EnableWindow(window_, TRUE);
  DestroyWindow(question);
}

// The top-level windows of the window system from the top down.
std::vector<HWND> stacking() {
  std::vector<HWND> out;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    out.push_back(h);
  return out;
}

bool stackedAbove(HWND upper, HWND lower) {
  std::vector<HWND> order = stacking();
  auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
  return u != order.end() && l != order.end() && u < l;
}

// An owned window stands over its owner; the owner is clicked (activated), then the owned
// window's button, where the owner lies under it. The owner's activation keeps the window it
// owns over it, and the click reaches the button the screen shows: it reached the owner, which
// the window system alone had raised over its dialog, and every later click on the dialog too.
void X11InputTest::clicksOnAnOwnedWindowAfterItsOwner() {
  int clicked = 0;
  static int* counter = nullptr;
  counter = &clicked;
  static bool registered = registerTestClass(
      u"x11ownedclick",
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && counter)
          ++*counter;
        return DefWindowProcW(h, m, w, l);
      },
      COLOR_BTNFACE);
  ASSERT_TRUE(registered);
  HWND dialog = CreateWindowExW(0, u"x11ownedclick", u"Owned", WS_POPUP | WS_CAPTION, 200, 160, 240, 120,
                                window_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  HWND button = CreateWindowExW(0, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 30, 100,
                                30, dialog, reinterpret_cast<HMENU>(std::uintptr_t(2)), nullptr, nullptr);
  ASSERT_TRUE(button);
  ASSERT_NO_FATAL_FAILURE(showFramed(dialog));
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(pointAt(window_, POINT{20, 20}, "click 1"), 0);
    settle();
    ASSERT_EQ(GetActiveWindow(), window_);
    EXPECT_TRUE(stackedAbove(dialog, window_)) << "round " << round;
    ASSERT_EQ(pointAt(button, POINT{50, 15}, "click 1"), 0);
    settle();
    EXPECT_EQ(GetActiveWindow(), dialog) << "round " << round;
    EXPECT_EQ(clicked, round + 1);
  }
  counter = nullptr;
  DestroyWindow(dialog);
}

// Two windows of their own, the second over the first: a click on the part of the first that
// shows brings it over the second on the screen too (nothing raised it, with or without a window
// manager), where the window system had already put it.
void X11InputTest::aClickedWindowComesOverTheOneThatCoveredIt() {
  static bool registered = registerTestClass(u"x11cover", DefWindowProcW, COLOR_BTNFACE);
  ASSERT_TRUE(registered);
  HWND cover = CreateWindowExW(0, u"x11cover", u"Cover", WS_OVERLAPPED | WS_CAPTION, 300, 200, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(cover);
  ASSERT_NO_FATAL_FAILURE(showFramed(cover));
  // A point of the first window's client area that the second covers.
  POINT onScreen{400, 300};
  POINT shared = onScreen;
  ScreenToClient(window_, &shared);
  Window root = DefaultRootWindow(display_->connection());
  std::uint32_t white = 0xFFFFFF;
  ASSERT_NE(xPixel(root, onScreen.x, onScreen.y), white);
  ASSERT_EQ(pointAt(window_, POINT{20, 20}, "click 1"), 0);
  settle();
  ASSERT_EQ(GetActiveWindow(), window_);
  ASSERT_TRUE(stackedAbove(window_, cover));
  for (int i = 0; i < 12000 && xPixel(root, onScreen.x, onScreen.y) != white; ++i) {
    usleep(10000);
    settle();
  }
  EXPECT_EQ(xPixel(root, onScreen.x, onScreen.y), white);
  // ... and a click there reaches the first window, which the screen shows there.
  Log::get().clear();
  ASSERT_EQ(pointAt(window_, shared, "click 1"), 0);
  settle();
  EXPECT_EQ(GetActiveWindow(), window_);
  bool pressed = false;
  for (const trace::Seen& seen : take())
    pressed |= seen.window == "frame" && seen.message == WM_LBUTTONDOWN;
  EXPECT_TRUE(pressed);
  DestroyWindow(cover);
}

// Keys reach the window the X server sends them to, and a click activates its window and
// focuses the field under it in one step, whatever the order of the click and a window
// manager's change of focus. Another client plays the manager: it gives the focus to a window,
// or to PointerRoot as twm does for a window without a title bar and on the pointer's way from
// one window to another, the keys then going to the window under the pointer. That window
// heard no FocusIn of its own and the program took the change for another program's: the keys
// went nowhere, or the window a click had just activated was deactivated again, and activated
// once more by the keys it gave its first field, not the one clicked.
TEST_F(X11InputTest, KeysReachTheWindowTheServerGivesThemToWhateverTheOrder) {
  static bool registered = registerTestClass(
      u"x11focusdialog",
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // As a dialog does, the window hands the focus it gets to its first field.
        if (m == WM_SETFOCUS)
          if (HWND first = GetWindow(h, GW_CHILD)) {
            SetFocus(first);
            return 0;
          }
        return DefWindowProcW(h, m, w, l);
      },
      COLOR_BTNFACE);
  ASSERT_TRUE(registered);
  HWND dialog = CreateWindowExW(0, u"x11focusdialog", u"Dialog", WS_OVERLAPPED | WS_CAPTION, 600, 100, 300,
                                150, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  HWND fields[2];
  for (int i = 0; i < 2; ++i) {
    fields[i] = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20,
                                20 + 40 * i, 200, 24, dialog, nullptr, nullptr, nullptr);
    ASSERT_TRUE(fields[i]);
  }
  ASSERT_NO_FATAL_FAILURE(showFramed(dialog, SW_SHOWNOACTIVATE));
  ::Display* manager = XOpenDisplay(server_.name().c_str());
  ASSERT_TRUE(manager);
  enum Step { PointerIn, PointerAway, PointerOnFirst, Click, FocusPointerRoot, FocusDialog, Settle };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } const cases[] = {
      {"the pointer moved in, then the focus to PointerRoot", {PointerIn, FocusPointerRoot}},
      {"the focus to PointerRoot away from us, then the pointer moved in",
       {PointerAway, FocusPointerRoot, Settle, PointerIn}},
      {"a click, then the focus to PointerRoot", {PointerIn, Click, FocusPointerRoot}},
      {"the focus to PointerRoot, then a click", {PointerIn, FocusPointerRoot, Click}},
      {"a click, then the focus to PointerRoot and to the window",
       {PointerIn, Click, FocusPointerRoot, FocusDialog}},
      {"a click, then the focus to the window", {PointerIn, Click, FocusDialog}},
      {"the focus to the window, the pointer elsewhere", {FocusDialog}},
      // The window the pointer activated holds the X focus itself from then on, as any window
      // the program activates: the keys stay with it when the pointer goes on to another of our
      // windows, as without a window manager, whose X focus starts as PointerRoot.
      {"the focus to PointerRoot, the pointer in and on to the first window",
       {FocusPointerRoot, PointerIn, Settle, PointerOnFirst}},
  };
  auto focusTo = [&](Window window) {
    XSetInputFocus(manager, window, RevertToPointerRoot, CurrentTime);
    XSync(manager, False);
  };
  int round = 0;
  for (const Case& c : cases) {
    // The first window active with the focus, the pointer on it, the fields empty.
    for (HWND field : fields)
      SetWindowTextW(field, u"");
    ASSERT_EQ(pointAt(window_, POINT{200, 150}), 0);
    focusTo(xWindow(window_));
    SetActiveWindow(window_);
    settle();
    ASSERT_EQ(GetActiveWindow(), window_) << c.name;
    // The steps reach the server in their order; the program reads them all afterwards. The
    // pointer goes to the second field: a click gives it the focus, the window alone the first.
    // Each round's click lies apart from the last one's, which would make it a double click.
    POINT inField{40 + 80 * (round++ % 2), 12};
    bool clicked = false;
    for (Step step : c.steps) {
      switch (step) {
        case PointerIn:
          ASSERT_EQ(pointAt(fields[1], inField), 0);
          break;
        case PointerAway:
          ASSERT_EQ(run("xdotool mousemove --sync 1200 20"), 0);
          break;
        case PointerOnFirst:
          ASSERT_EQ(pointAt(window_, POINT{100, 100}), 0);
          break;
        case Click:
          ASSERT_EQ(run("xdotool click 1"), 0);
          clicked = true;
          break;
        case FocusPointerRoot:
          focusTo(PointerRoot);
          break;
        case FocusDialog:
          focusTo(xWindow(dialog));
          break;
        case Settle:
          settle();
          break;
      }
    }
    settle();
    ASSERT_EQ(run("xdotool type ab"), 0);
    settle();
    HWND wanted = fields[clicked ? 1 : 0];
    char16_t text[16] = {};
    GetWindowTextW(wanted, text, 16);
    EXPECT_EQ(std::u16string(text), u"ab") << c.name;
    EXPECT_EQ(GetActiveWindow(), dialog) << c.name;
    EXPECT_EQ(GetFocus(), wanted) << c.name;
  }
  XCloseDisplay(manager);
  DestroyWindow(dialog);
}

TEST_F(X11InputTest, ClicksOnAnOwnedWindowAfterItsOwnerReachIt) {
  clicksOnAnOwnedWindowAfterItsOwner();
}

TEST_F(X11ManagedInputTest, ClicksOnAnOwnedWindowAfterItsOwnerReachIt) {
  clicksOnAnOwnedWindowAfterItsOwner();
}

TEST_F(X11InputTest, AClickedWindowComesOverTheOneThatCoveredIt) {
  aClickedWindowComesOverTheOneThatCoveredIt();
}

TEST_F(X11ManagedInputTest, AClickedWindowComesOverTheOneThatCoveredIt) {
  aClickedWindowComesOverTheOneThatCoveredIt();
}

TEST_F(X11InputTest, KeysReachAQuestionOverADisabledOwner) {
  keysToAQuestion();
}

TEST_F(X11ManagedInputTest, KeysReachAQuestionOverADisabledOwner) {
  keysToAQuestion();
}

TEST_F(X11InputTest, OneClickOnAnInactiveWindowsButtonPressesIt) {
  clickOnAnInactiveWindowsButton();
}

TEST_F(X11ManagedInputTest, OneClickOnAnInactiveWindowsButtonPressesIt) {
  clickOnAnInactiveWindowsButton();
}

}  // namespace
}  // namespace x11test
