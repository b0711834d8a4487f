// X input through the raw-input path, driven by xdotool (XTEST) as a foreign client: each key
// case gives the same messages as the same keys injected on the headless keyboard; typed text
// arrives as the layout's characters; buttons 1-3 and the wheel (buttons 4 and 5) as tables;
// key and button events another client sends (keycode 0 among them) are dropped.
#include <gtest/gtest.h>

#include <functional>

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
    trace::registerClass(u"x11input", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1)));
    Log::get().reset();
    window_ = trace::create("frame", u"x11input", WS_OVERLAPPEDWINDOW, nullptr, 100, 100, 400, 300);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    settle();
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
  HWND window_ = nullptr;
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

}  // namespace
}  // namespace x11test
