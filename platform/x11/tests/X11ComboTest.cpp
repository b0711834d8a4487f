// A dropped combo box list on a real X server: it holds the pointer and the keyboard while it
// shows, so that a click on the root window or on another program's window, which no window of
// ours would hear otherwise, closes it without a choice and reaches nobody; keys typed with the
// pointer elsewhere still reach it; afterwards another client can take both again.
#include <gtest/gtest.h>

#include <string>

#include "XvfbFixture.h"
#include "platform/Win32.h"

#include <X11/Xlib.h>

namespace x11test {
namespace {

int commands = 0;  // WM_COMMAND the form heard from the combo

LRESULT CALLBACK formProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND)
    ++commands;
  return DefWindowProcW(hwnd, m, w, l);
}

class X11ComboTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    commands = 0;
    ASSERT_TRUE(registerTestClass(u"x11comboform", formProc, COLOR_3DFACE));
    form_ = CreateWindowExW(0, u"x11comboform", u"form", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(form_);
    combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10,
                             10, 150, 24 + 100, form_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(combo_);
    for (const char16_t* row : {u"zero", u"one", u"two", u"three", u"four"})
      SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    ShowWindow(form_, SW_SHOW);
    settle();
  }
  void TearDown() override {
    if (other_) {
      XCloseDisplay(other_);
      other_ = nullptr;
    }
    if (form_ && IsWindow(form_))
      DestroyWindow(form_);
    X11Test::TearDown();
  }
  bool dropped() { return SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  // Drops the list by a click on its field, as a person does.
  bool openByClick() {
    RECT field{};
    GetWindowRect(combo_, &field);
    std::string at =
        std::to_string((field.left + field.right) / 2) + " " + std::to_string((field.top + field.bottom) / 2);
    if (run("xdotool mousemove --sync " + at + " click 1") != 0)
      return false;
    settle();
    return dropped();
  }
  // Whether another client can take the pointer and the keyboard now (the list gave them back).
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
  // A window of another client at (600, 400)-(800, 600), listening for presses.
  bool showOtherClient() {
    other_ = XOpenDisplay(server_.name().c_str());
    if (!other_)
      return false;
    XSetWindowAttributes a{};
    a.event_mask = ButtonPressMask | ButtonReleaseMask;
    a.background_pixel = WhitePixel(other_, DefaultScreen(other_));
    otherWindow_ = XCreateWindow(other_, DefaultRootWindow(other_), 600, 400, 200, 200, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &a);
    XMapRaised(other_, otherWindow_);
    XSync(other_, False);
    return true;
  }
  // Whether the other client's window heard a button since the last call.
  bool otherHeardAButton() {
    XSync(other_, False);
    bool heard = false;
    XEvent event;
    while (XCheckWindowEvent(other_, otherWindow_, ButtonPressMask | ButtonReleaseMask, &event))
      heard = true;
    return heard;
  }

  HWND form_ = nullptr;
  HWND combo_ = nullptr;
  ::Display* other_ = nullptr;
  Window otherWindow_ = 0;
};

TEST_F(X11ComboTest, TheDroppedListHearsClicksAndKeysAnywhere) {
  ASSERT_TRUE(showOtherClient());
  struct Case {
    const char* name;
    std::string command;
    int chosen;  // the selection afterwards: 0 unless the list chose
  };
  const Case cases[] = {
      {"a click on the root", "xdotool mousemove --sync 900 700 click 1", 0},
      {"a right click on the root", "xdotool mousemove --sync 5 740 click 3", 0},
      {"a click on another client's window", "xdotool mousemove --sync 700 500 click 1", 0},
      {"keys with the pointer on the root", "xdotool mousemove --sync 900 700 key Down Return", 1},
  };
  for (const Case& c : cases) {
    SendMessageW(combo_, CB_SETCURSEL, 0, 0);
    commands = 0;
    ASSERT_TRUE(openByClick()) << c.name;
    ASSERT_NE(GetCapture(), nullptr) << c.name;
    otherHeardAButton();
    ASSERT_EQ(run(c.command), 0) << c.name;
    settle();
    EXPECT_FALSE(dropped()) << c.name << ": the list never heard it";
    EXPECT_EQ(SendMessageW(combo_, CB_GETCURSEL, 0, 0), c.chosen) << c.name;
    EXPECT_EQ(commands, c.chosen ? 2 : 0) << c.name;  // a choice: CBN_SELCHANGE, CBN_SELENDOK
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_FALSE(otherHeardAButton()) << c.name << ": the click went on to the other client";
    EXPECT_TRUE(othersCanGrab()) << c.name << ": the pointer or the keyboard is still held";
  }
  // Closed, the list holds nothing: a click on the other client's window reaches it.
  ASSERT_EQ(run("xdotool mousemove --sync 700 500 click 1"), 0);
  settle();
  EXPECT_TRUE(otherHeardAButton());
}

}  // namespace
}  // namespace x11test
