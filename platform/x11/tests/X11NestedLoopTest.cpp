// A dialog-like nested loop opened from handlers the window manager's doings run (WM_SIZE after
// a resize, WM_ACTIVATE after focus came back, WM_SIZE after a minimise) gets its X events:
// the second window it shows is mapped, takes a click, and the frame follows a resize made
// while the loop runs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "XvfbFixture.h"
#include "platform/Loop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11test {
namespace {

// Opens a modal-style loop from inside a window procedure and checks that X events still reach
// both the new window and the frame beneath it. A test fills the global modal, arms it and makes
// the X server change the frame. modalFrameProc then recognises the chosen message and calls
// runModal, which shows the question window and loops until modal.poll answers true or the
// deadline passes. The poll function is the test's hand inside the loop: it sends the click or
// resize and looks for its effect. Arming has to come after the frame has settled, and the flags
// are read once the loop has returned.
enum class Trigger { Resize, Activate, Minimise };

struct Modal {
  // Consumed by runModal, so one arming opens at most one loop.
  bool armed = false;
  Trigger trigger = Trigger::Resize;
  bool running = false;
  bool ran = false;
  bool clickSent = false;
  bool clicked = false;  // the question heard WM_LBUTTONDOWN inside the loop
  bool timedOut = false;
  bool resizedInside = false;  // a resize made while the loop ran reached the frame
  HWND question = nullptr;
  // It may capture locals of the test by reference, so the loop has to end before the test body
  // returns.
  std::function<bool()> poll;  // the test's part of the loop's condition
} modal;

LRESULT CALLBACK questionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Counts only while the loop runs, so a click delivered after it ended does not pass for one
  // heard inside.
  if (message == WM_LBUTTONDOWN && modal.running)
    modal.clicked = true;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void runModal(HWND owner) {
  // Disarmed before any window is created: the messages that creation and showing cause can
  // re-enter modalFrameProc, and a later matching message must not open a second loop.
  modal.armed = false;
  modal.running = true;
  HWND question = CreateWindowExW(0, u"x11question", u"question", WS_OVERLAPPEDWINDOW, 600, 100, 200, 120,
                                  nullptr, nullptr, nullptr, nullptr);
  ShowWindow(question, SW_SHOW);
  modal.question = question;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  platform::NestedLoop loop;
  loop.owner = owner;
  // Either way out ends the loop; timedOut tells the test which one it was, so a starved loop
  // fails an expectation instead of hanging.
  loop.done = [&] {
    if (std::chrono::steady_clock::now() > giveUp) {
      modal.timedOut = true;
      return true;
    }
    return modal.poll();
  };
  // A quiet loop would block without a timer: the test's condition needs looking at.
  SetTimer(question, 1, 20, nullptr);
  platform::runNestedLoop(loop);
  DestroyWindow(question);
  // Cleared along with the window, so that clickQuestion never asks for the X window of a
  // destroyed handle.
  modal.question = nullptr;
  modal.running = false;
  modal.ran = true;
}

LRESULT CALLBACK modalFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Default handling comes first, so the frame has already processed the message when the loop
  // starts; the result is kept and returned after the loop ends.
  LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
  if (!modal.armed || modal.running)
    return result;
  bool fire = false;
  switch (modal.trigger) {
    case Trigger::Resize:
      fire = message == WM_SIZE && wParam == SIZE_RESTORED;
      break;
    case Trigger::Activate:
      // The low word holds the activation kind; activation by a mouse click is WA_CLICKACTIVE and
      // does not fire.
      fire = message == WM_ACTIVATE && LOWORD(wParam) == WA_ACTIVE;
      break;
    case Trigger::Minimise:
      fire = message == WM_SIZE && wParam == SIZE_MINIMIZED;
      break;
  }
  if (fire)
    runModal(hwnd);
  return result;
}

class X11NestedLoopTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    registerTestClass(u"x11modalframe", modalFrameProc);
    registerTestClass(u"x11question", questionProc);
    modal = Modal{};
  }
  void TearDown() override {
    if (frame_ && IsWindow(frame_))
      DestroyWindow(frame_);
    modal = Modal{};
    X11Test::TearDown();
  }
  // Clicks the question once its X window is viewable; the loop ends when the click arrived.
  bool clickQuestion() {
    // Zero while there is no question or it has no X window yet; the caller polls again.
    unsigned long xid = modal.question ? xWindow(modal.question) : 0;
    if (!xid)
      return false;
    if (!modal.clickSent) {
      XWindowAttributes a{};
      // A click sent before the window is viewable would go to whatever lies at that point of the
      // screen.
      if (!XGetWindowAttributes(display_->connection(), xid, &a) || a.map_state != IsViewable)
        return false;
      // The question is created at (600, 100) with size 200 by 120, so its middle is 600 + 100 =
      // 700 and 100 + 60 = 160. A failed command leaves clickSent false and the next poll tries
      // again.
      modal.clickSent = run("xdotool mousemove --sync 700 160 click 1") == 0;
    }
    return modal.clicked;
  }
  HWND frame_ = nullptr;
};

TEST_F(X11NestedLoopTest, ALoopFromAWindowManagerHandlerMapsAWindowAndTakesItsClick) {
  struct Case {
    const char* name;
    Trigger trigger;
  };
  const Case cases[] = {{"WM_SIZE after a resize", Trigger::Resize},
                        {"WM_ACTIVATE after focus came back", Trigger::Activate},
                        {"WM_SIZE after a minimise", Trigger::Minimise}};
  for (const Case& c : cases) {
    modal = Modal{};
    modal.trigger = c.trigger;
    modal.poll = [this] { return clickQuestion(); };
    frame_ = CreateWindowExW(0, u"x11modalframe", u"frame", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ShowWindow(frame_, SW_SHOW);
    // Lets the messages of the first show pass while still unarmed; its own WM_SIZE or WM_ACTIVATE
    // could otherwise start the loop.
    settle();
    unsigned long xid = xWindow(frame_);
    ASSERT_NE(xid, 0u) << c.name;
    ::Display* dpy = display_->connection();
    switch (c.trigger) {
      case Trigger::Resize:
        modal.armed = true;
        ASSERT_EQ(run("xdotool windowsize --sync " + std::to_string(xid) + " 320 210"), 0) << c.name;
        break;
      case Trigger::Activate: {
        // A bare Xlib window with no HWND behind it: giving it the focus leaves this program
        // without an active window.
        Window theirs = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 900, 600, 50, 50, 0, 0, 0);
        XMapWindow(dpy, theirs);
        XSync(dpy, False);
        settle();
        XSetInputFocus(dpy, theirs, RevertToParent, CurrentTime);
        XSync(dpy, False);
        settle();
        // Without a real loss of activation, the focus change below would bring no WM_ACTIVATE to
        // fire on.
        ASSERT_EQ(GetActiveWindow(), nullptr) << c.name;
        modal.armed = true;
        XSetInputFocus(dpy, xid, RevertToParent, CurrentTime);
        XSync(dpy, False);
        break;
      }
      case Trigger::Minimise: {
        modal.armed = true;
        Atom state = XInternAtom(dpy, "WM_STATE", False);
        // Xlib takes format 32 property data as an array of long, even where long is 64 bits wide.
        long value[2] = {IconicState, 0};
        XChangeProperty(dpy, xid, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value),
                        2);
        XSync(dpy, False);
        break;
      }
    }
    settle();
    EXPECT_TRUE(modal.ran) << c.name;
    EXPECT_TRUE(modal.clickSent) << c.name << ": the question was never mapped";
    EXPECT_TRUE(modal.clicked) << c.name;
    EXPECT_FALSE(modal.timedOut) << c.name;
    DestroyWindow(frame_);
    frame_ = nullptr;
    settle();
  }
}

TEST_F(X11NestedLoopTest, AFrameFollowsTheUserResizingWhileItsDialogLoopRuns) {
  modal.trigger = Trigger::Resize;
  frame_ = CreateWindowExW(0, u"x11modalframe", u"frame", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  ShowWindow(frame_, SW_SHOW);
  settle();
  unsigned long xid = xWindow(frame_);
  ASSERT_NE(xid, 0u);
  // Inside the loop: click the question, then resize the frame again and wait until it follows.
  bool resizeSent = false;
  // Runs in two stages: nothing is resized until the click has arrived, and then the client size
  // is compared at each poll until the frame has followed.
  modal.poll = [&] {
    if (!clickQuestion())
      return false;
    if (!resizeSent)
      resizeSent = run("xdotool windowsize --sync " + std::to_string(xid) + " 360 240") == 0;
    // The X window is the client area, so the size given to xdotool is the client size. It differs
    // from the 320 by 210 that opened the loop, so that earlier resize cannot satisfy the check.
    RECT client{};
    GetClientRect(frame_, &client);
    modal.resizedInside = client.right == 360 && client.bottom == 240;
    return modal.resizedInside;
  };
  modal.armed = true;
  ASSERT_EQ(run("xdotool windowsize --sync " + std::to_string(xid) + " 320 210"), 0);
  settle();
  EXPECT_TRUE(modal.ran);
  EXPECT_TRUE(modal.clicked);
  EXPECT_TRUE(modal.resizedInside);
  EXPECT_FALSE(modal.timedOut);
}

}  // namespace
}  // namespace x11test
