// Popup menus on a real X server: the menu holds the pointer and the keyboard while it runs, so
// that a click on the root window, which no window of ours would hear, dismisses it and keys
// typed with the pointer elsewhere reach it; afterwards another client can take both again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "XvfbFixture.h"
#include "platform/Loop.h"
#include "platform/WinMenu.h"

#include <X11/Xlib.h>

namespace x11test {
namespace {

constexpr UINT openMenu = WM_APP + 3;
constexpr UINT_PTR stepTimer = 1;

struct Script {
  HMENU menu = nullptr;
  std::function<bool()> step;  // from the owner's timer inside the menu: true once it was sent
  bool sent = false;
  bool timedOut = false;
  BOOL answer = -1;
  std::chrono::steady_clock::time_point giveUp;
} script;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == openMenu) {
    script.answer = TrackPopupMenuEx(script.menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, hwnd, nullptr);
    return 0;
  }
  if (m == WM_TIMER && w == stepTimer) {
    if (!script.sent) {
      script.sent = script.step();
    } else if (std::chrono::steady_clock::now() > script.giveUp) {
      script.timedOut = true;
      DestroyMenu(script.menu);  // ends the menu
    }
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

class X11MenuTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(registerTestClass(u"x11menuowner", ownerProc));
    owner_ = CreateWindowExW(0, u"x11menuowner", u"owner", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ShowWindow(owner_, SW_SHOW);
    settle();
  }
  void TearDown() override {
    if (owner_ && IsWindow(owner_))
      DestroyWindow(owner_);
    script = Script{};
    X11Test::TearDown();
  }
  // Opens a menu of "One" (1) and "Two" (2) at (100, 100) on the screen from a posted message;
  // `step` runs in its loop until it answers true. Answers what the menu answered.
  BOOL track(std::function<bool()> step) {
    script = Script{};
    script.menu = CreatePopupMenu();
    AppendMenuW(script.menu, MF_STRING, 1, u"One");
    AppendMenuW(script.menu, MF_STRING, 2, u"Two");
    script.step = std::move(step);
    script.giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    SetTimer(owner_, stepTimer, 50, nullptr);
    PostMessageW(owner_, openMenu, 0, 0);
    MSG msg;
    while (script.answer == -1 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    KillTimer(owner_, stepTimer);
    DestroyMenu(script.menu);
    settle();
    return script.answer;
  }
  // Whether another client can take the pointer and the keyboard now (the menu gave them back).
  bool othersCanGrab() {
    ::Display* other = XOpenDisplay(server_.name().c_str());
    if (!other)
      return false;
    Window root = DefaultRootWindow(other);
    bool pointer = XGrabPointer(other, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                CurrentTime) == GrabSuccess;
    bool keyboard =
        XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XCloseDisplay(other);
    return pointer && keyboard;
  }
  HWND owner_ = nullptr;
};

TEST_F(X11MenuTest, TheGrabbedMenuHearsClicksAndKeysAnywhere) {
  // Activated by a click, as a context menu's owner is.
  ASSERT_EQ(run("xdotool mousemove --sync 150 150 click 1"), 0);
  settle();
  ASSERT_EQ(GetActiveWindow(), owner_);
  struct Case {
    const char* name;
    std::string command;
    BOOL answer;
  };
  const Case cases[] = {
      {"a click on the root", "xdotool mousemove --sync 900 700 click 1", 0},
      {"a right click on the root", "xdotool mousemove --sync 5 900 click 3", 0},
      {"keys with the pointer on the root", "xdotool mousemove --sync 900 700 key Down Down Return", 2},
      {"a click on the first item", "xdotool mousemove --sync 130 108 click 1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(track([&] { return run(c.command) == 0; }), c.answer) << c.name;
    EXPECT_TRUE(script.sent) << c.name;
    EXPECT_FALSE(script.timedOut) << c.name << ": the menu never heard it";
    EXPECT_TRUE(othersCanGrab()) << c.name << ": the pointer or the keyboard is still held";
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace x11test
