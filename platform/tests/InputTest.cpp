// Pointer input through the raw-input path, as message sequences: the hit test and the cursor
// before each mouse message, activation of an inactive frame by a click, a modal dialog over its
// disabled owner, capture, double clicks, leave tracking, the wheel and the context menu.
#include <gtest/gtest.h>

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

// Screen or client coordinates packed as mouse messages carry them: x in the low word, y in the
// high word. The cast to WORD keeps negative values as 16-bit two's complement, so at(-20, -15)
// gives the words 0xFFEC and 0xFFF1, as a drag beyond the left and top edges needs.
LPARAM at(int x, int y) {
  return MAKELPARAM(WORD(x), WORD(y));
}
// The lParam of WM_SETCURSOR and WM_MOUSEACTIVATE: the hit code in the low word, the mouse message
// that caused it in the high word. The cast matters for HTERROR, which is -2 and must become
// 0xFFFE without spilling into the message.
LPARAM hit(LRESULT code, UINT message) {
  return MAKELPARAM(WORD(code), WORD(message));
}

// Two nested windows shared by the tests. On the screen top covers x 100 to 299 and y 100 to 249,
// child x and y 110 to 159. So (120, 125) hits child at its client point (10, 15), and (250, 200)
// hits top alone at (150, 100).
class InputTest : public ::testing::Test {
 protected:
  // The headless input and the clock are in place before any window exists. The messages of
  // creation and activation are then pumped and thrown away, so a test's table starts with its own
  // input.
  void SetUp() override {
    input::install();
    clock_.emplace(5000000);
    Log::get().reset();
    // Only this class asks for double clicks, so the same pair of clicks gives WM_LBUTTONDBLCLK in
    // top and a second WM_LBUTTONDOWN in child.
    trace::registerClass(u"dbl", nullptr, CS_DBLCLKS);
    trace::registerClass(u"plain");
    // top's client area starts at (100, 100) on the screen, child's at (110, 110).
    top_ = trace::create("top", u"dbl", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 150);
    child_ = trace::create("child", u"plain", WS_CHILD | WS_VISIBLE, top_, 10, 10, 50, 50);
    SetActiveWindow(top_);
    platform::pumpUntilIdle();
    Log::get().clear();
    // The default filter leaves out hit tests, cursor queries and activation. A test that wants
    // them in its table has to set its own filter before it pumps.
    Log::get().only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                     WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_CONTEXTMENU, WM_MOUSEWHEEL, WM_MOUSELEAVE,
                     WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP});
  }
  // Destroying top takes child with it. The capture and the cursor do not belong to the fixture's
  // windows alone, so they are cleared by hand for the next test, and the virtual clock goes last
  // because the pump still runs before it.
  void TearDown() override {
    Log::get().reset();
    DestroyWindow(top_);
    platform::pumpUntilIdle();
    ReleaseCapture();
    SetCursor(nullptr);
    clock_.reset();
  }
  // Optional because the clock must start in SetUp, after the headless input is installed, and end
  // in TearDown rather than with the fixture object.
  std::optional<platform::ScopedVirtualClock> clock_;
  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

// One click gives three rounds: move, press, release. Hit tests carry screen coordinates, the
// mouse messages client ones: (120, 125) less child's origin (110, 110) is (10, 15). In each round
// child's default handling offers WM_SETCURSOR to top before the mouse message is delivered. The
// button mask shows the state after the event, so it is MK_LBUTTON on the press and 0 on the
// release.
const trace::Scenario hitTestThenCursorThenMessage{
    "hit test, cursor, then the message",
    {
        {"child", WM_NCHITTEST, CheckW | CheckL, 0, at(120, 125)},
        {"child", WM_SETCURSOR, CheckL, 0, hit(HTCLIENT, WM_MOUSEMOVE)},
        {"top", WM_SETCURSOR, DefProc | CheckL, 0, hit(HTCLIENT, WM_MOUSEMOVE)},
        {"child", WM_MOUSEMOVE, Posted | CheckW | CheckL, 0, at(10, 15)},
        {"child", WM_NCHITTEST, CheckL, 0, at(120, 125)},
        {"child", WM_SETCURSOR, CheckL, 0, hit(HTCLIENT, WM_LBUTTONDOWN)},
        {"top", WM_SETCURSOR, DefProc | CheckL, 0, hit(HTCLIENT, WM_LBUTTONDOWN)},
        {"child", WM_LBUTTONDOWN, Posted | CheckW | CheckL, MK_LBUTTON, at(10, 15)},
        {"child", WM_NCHITTEST},
        {"child", WM_SETCURSOR, CheckL, 0, hit(HTCLIENT, WM_LBUTTONUP)},
        {"top", WM_SETCURSOR, DefProc},
        {"child", WM_LBUTTONUP, Posted | CheckW | CheckL, 0, at(10, 15)},
    }};

// The filter is widened first, since the fixture's own one would hide the hit tests and cursor
// queries that this table is about.
TEST_F(InputTest, EachMouseMessageFollowsItsHitTestAndCursor) {
  Log::get().only({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
  input::click(120, 125);
  platform::pumpUntilIdle();
  expectSequence(hitTestThenCursorThenMessage);
  // The message position stays in screen coordinates although the last message's lParam was in
  // child's client coordinates.
  EXPECT_EQ(GetMessagePos(), DWORD(MAKELONG(120, 125)));
}

// The move is injected before WM_USER is posted, yet the table has WM_USER first and the hit test
// after it. That order holds only if posted messages go ahead of input and the target window is
// looked up at retrieval, not at injection.
TEST_F(InputTest, InputIsRoutedWhenRetrievedAndAfterPostedMessages) {
  input::moveMouse(120, 125);
  PostMessageW(top_, WM_USER, 0, 0);
  Log::get().only({WM_USER, WM_MOUSEMOVE, WM_NCHITTEST});
  // Nothing is routed (no hit test sent) until the thread reads its queue.
  EXPECT_TRUE(Log::get().seen().empty());
  platform::pumpUntilIdle();
  expectSequence("posted first", {
                                     {"top", WM_USER, Posted},
                                     {"child", WM_NCHITTEST},
                                     {"child", WM_MOUSEMOVE, Posted},
                                 });
}

// The whole activation sits between the hit test and the cursor query of the press, so the button
// reaches a frame that is already active. child's default handling passes WM_MOUSEACTIVATE up to
// top. The old frame hears its deactivation before top hears WA_CLICKACTIVE, and the focus moves
// after both. The release brings no second WM_MOUSEACTIVATE, as top is active by then.
const trace::Scenario clickIntoInactiveFrame{
    "click into an inactive frame",
    {
        {"child", WM_NCHITTEST},
        {"child", WM_MOUSEACTIVATE, CheckL, 0, hit(HTCLIENT, WM_LBUTTONDOWN)},
        {"top", WM_MOUSEACTIVATE, DefProc | CheckL, 0, hit(HTCLIENT, WM_LBUTTONDOWN)},
        {"other", WM_ACTIVATE, CheckW, WA_INACTIVE},
        {"top", WM_ACTIVATE, CheckW, WA_CLICKACTIVE},
        {"other", WM_KILLFOCUS, DefProc},
        {"top", WM_SETFOCUS, DefProc},
        {"child", WM_SETCURSOR},
        {"top", WM_SETCURSOR, DefProc},
        {"child", WM_LBUTTONDOWN, Posted},
        {"child", WM_NCHITTEST},
        {"child", WM_SETCURSOR},
        {"top", WM_SETCURSOR, DefProc},
        {"child", WM_LBUTTONUP, Posted},
    }};

TEST_F(InputTest, AClickActivatesAnInactiveFrameBeforeTheButtonArrives) {
  // Placed at x 400, clear of top, so that the click at (120, 125) can only hit the inactive
  // frame.
  HWND other = trace::create("other", u"plain", WS_POPUP | WS_VISIBLE, nullptr, 400, 100, 100, 100);
  SetActiveWindow(other);
  platform::pumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), other);
  Log::get().clear();
  Log::get().only({WM_NCHITTEST, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_SETCURSOR,
                   WM_LBUTTONDOWN, WM_LBUTTONUP});
  // The hit test reads the point, which the move already routed; only the click is tabled.
  input::moveMouse(120, 125);
  platform::pumpUntilIdle();
  Log::get().clear();
  input::mouseButton(0, true);
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  expectSequence(clickIntoInactiveFrame);
  EXPECT_EQ(GetActiveWindow(), top_);
  DestroyWindow(other);
}

// (250, 200) lies outside child, so top is asked directly and no child has to pass the question
// up. MA_NOACTIVATEANDEAT removes the press alone: the move before it and the release after it
// still arrive.
TEST_F(InputTest, AFrameThatAnswersNoActivateAndEatStaysInactiveAndLosesTheClick) {
  HWND other = trace::create("other", u"plain", WS_POPUP | WS_VISIBLE, nullptr, 400, 100, 100, 100);
  SetActiveWindow(other);
  // A value returned here becomes the window's answer to the message; std::nullopt leaves the
  // message to the usual handling.
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == top_ && m == WM_MOUSEACTIVATE)
      return MA_NOACTIVATEANDEAT;
    return std::nullopt;
  };
  input::click(250, 200);
  platform::pumpUntilIdle();
  expectSequence("eaten", {
                              {"top", WM_MOUSEMOVE, Posted},
                              {"top", WM_LBUTTONUP, Posted},
                          });
  EXPECT_EQ(GetActiveWindow(), other);
  DestroyWindow(other);
}

// The first click falls inside the dialog (x 400 to 519, y 300 to 389), the second on child inside
// the disabled top. The second one yields no mouse messages, just WM_SETCURSOR with HTERROR sent
// to top, once for each of move, press and release. No row for top follows the dialog's own cursor
// queries: they must not climb to an owner as they climb to a parent.
TEST_F(InputTest, AModalDialogOverItsDisabledOwnerGetsItsClicks) {
  // The dialog is owned by top (GetParent answers the owner) but is not its child.
  HWND dialog =
      trace::create("dialog", u"plain", WS_POPUP | WS_VISIBLE | WS_CAPTION, top_, 400, 300, 120, 90);
  EnableWindow(top_, FALSE);
  SetActiveWindow(dialog);
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETCURSOR});
  input::click(450, 350);
  input::click(120, 125);  // on the disabled owner's child
  platform::pumpUntilIdle();
  expectSequence("modal dialog", {
                                     {"dialog", WM_SETCURSOR},
                                     {"dialog", WM_MOUSEMOVE, Posted},
                                     {"dialog", WM_SETCURSOR},
                                     {"dialog", WM_LBUTTONDOWN, Posted},
                                     {"dialog", WM_SETCURSOR},
                                     {"dialog", WM_LBUTTONUP, Posted},
                                     {"top", WM_SETCURSOR, CheckL, 0, hit(HTERROR, WM_MOUSEMOVE)},
                                     {"top", WM_SETCURSOR, CheckL, 0, hit(HTERROR, WM_LBUTTONDOWN)},
                                     {"top", WM_SETCURSOR, CheckL, 0, hit(HTERROR, WM_LBUTTONUP)},
                                 });
  // The owner is enabled before the dialog goes, the usual order for a modal dialog, so that
  // activation can return to it.
  EnableWindow(top_, TRUE);
  DestroyWindow(dialog);
}

// The display tells the window it sees under the pointer (X: the window the press came in): the
// press goes there while the point lies in it, over the window system's own stacking, and by
// that stacking when it does not (or when the display tells none).
TEST_F(InputTest, AClickGoesToTheWindowTheDisplaySeesUnderThePointer) {
  // under covers x 150 to 349 and y 150 to 299, so it shares (250, 200) with top but does not
  // contain (120, 125).
  HWND under = trace::create("under", u"plain", WS_POPUP | WS_VISIBLE, nullptr, 150, 150, 200, 150);
  // Raises top above under without activating it. The window system's stacking now answers top at
  // the shared point, which makes the display's answer in the first case tell the two apart.
  SetWindowPos(top_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  platform::pumpUntilIdle();
  struct Case {
    HWND over;
    POINT pt;
    const char* hears;
  };
  const Case cases[] = {
      {under, {250, 200}, "under"},  // both contain the point: the display's window
      {under, {120, 125}, "child"},  // outside it: the window system's
      {nullptr, {250, 200}, "top"},  // none told: the window system's top window
  };
  // The order of the cases matters for the last one: top's class takes double clicks, but the
  // press before it was at (120, 125), so the one at (250, 200) counts as a fresh WM_LBUTTONDOWN.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hears);
    platform::inputPointerOver(c.over);
    Log::get().clear();
    input::click(c.pt.x, c.pt.y);
    platform::pumpUntilIdle();
    std::string pressed;
    // The names are joined, not overwritten, so a press delivered to two windows would show as
    // both names and fail the comparison.
    for (const trace::Seen& seen : Log::get().seen())
      if (seen.message == WM_LBUTTONDOWN)
        pressed += seen.window;
    EXPECT_EQ(pressed, c.hears);
  }
  // The pointer hint is withdrawn before the window it named is destroyed, so later input is not
  // routed by a dead handle.
  platform::inputPointerOver(nullptr);
  DestroyWindow(under);
}

// The disabled child is passed over in the search and the point is converted for top instead:
// (120, 125) less (100, 100) is (20, 25).
TEST_F(InputTest, ADisabledChildLeavesItsClicksToItsParent) {
  EnableWindow(child_, FALSE);
  input::click(120, 125);
  platform::pumpUntilIdle();
  expectSequence("disabled child", {
                                       {"top", WM_MOUSEMOVE, Posted},
                                       {"top", WM_LBUTTONDOWN, Posted | CheckL, 0, at(20, 25)},
                                       {"top", WM_LBUTTONUP, Posted},
                                   });
}

// Hit tests appear just for the first move and the press; once child holds the capture the later
// events go to it without one. Client coordinates are taken from child's origin (110, 110) even
// far outside: (90, 95) becomes (-20, -15) and (600, 500) becomes (490, 390). Both drag moves
// arrive, none merged into the next.
TEST_F(InputTest, TheCaptureTakesEveryPointerMessageWithSignedCoordinates) {
  Log::get().only({WM_NCHITTEST, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED});
  // Child takes the capture while it handles the press and gives it up while it handles the
  // release, so WM_CAPTURECHANGED comes after WM_LBUTTONUP. Its lParam is 0 because no window
  // takes over.
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == child_ && m == WM_LBUTTONDOWN)
      SetCapture(child_);
    if (h == child_ && m == WM_LBUTTONUP)
      ReleaseCapture();
    return std::nullopt;
  };
  input::moveMouse(120, 125);
  input::mouseButton(0, true);
  input::moveMouse(90, 95);  // outside top, left of and above the child
  input::moveMouse(600, 500);
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  expectSequence("capture drag outside",
                 {
                     {"child", WM_NCHITTEST},
                     {"child", WM_MOUSEMOVE, Posted},
                     {"child", WM_NCHITTEST},
                     {"child", WM_LBUTTONDOWN, Posted},
                     {"child", WM_MOUSEMOVE, Posted | CheckW | CheckL, MK_LBUTTON, at(-20, -15)},
                     {"child", WM_MOUSEMOVE, Posted | CheckL, 0, at(490, 390)},
                     {"child", WM_LBUTTONUP, Posted | CheckL, 0, at(490, 390)},
                     {"child", WM_CAPTURECHANGED, CheckL, 0, 0},
                 });
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, ACursorSetInMouseMoveWinsOverTheClassCursor) {
  // Made-up handle values: the test compares identities and never draws them.
  HCURSOR classCursor = reinterpret_cast<HCURSOR>(std::uintptr_t(0x7001));
  HCURSOR ownCursor = reinterpret_cast<HCURSOR>(std::uintptr_t(0x7002));
  trace::registerClass(u"ibeam");
  // field covers x 200 to 249 and y 110 to 159 on the screen, so the three moves to x 220, 221 and
  // 222 stay inside it.
  HWND field = trace::create("field", u"ibeam", WS_CHILD | WS_VISIBLE, top_, 100, 10, 50, 50);
  SetClassLongPtrW(field, GCLP_HCURSOR, LONG_PTR(classCursor));
  input::moveMouse(220, 125);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetCursor(), classCursor);
  // WM_SETCURSOR has already put the class cursor in place when the move is handled, so the cursor
  // set here is the last one and stays.
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == field && m == WM_MOUSEMOVE)
      SetCursor(ownCursor);
    return std::nullopt;
  };
  input::moveMouse(221, 125);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetCursor(), ownCursor);
  // A parent that answers TRUE keeps the cursor it set: the child's class cursor is not set.
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == top_ && m == WM_SETCURSOR)
      return TRUE;
    return std::nullopt;
  };
  // Cleared first so that a class cursor set by mistake would show up in the check below.
  SetCursor(nullptr);
  input::moveMouse(222, 125);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetCursor(), nullptr);
  // Takes the made-up handle out of the class before TearDown destroys the window.
  SetClassLongPtrW(field, GCLP_HCURSOR, 0);
}

TEST_F(InputTest, ShowCursorCountsAndSetCursorAnswersThePreviousHandle) {
  HCURSOR a = reinterpret_cast<HCURSOR>(std::uintptr_t(0x7101));
  // The cursor is the process's: an earlier test may have left one set.
  (void)SetCursor(nullptr);
  EXPECT_EQ(SetCursor(a), nullptr);
  EXPECT_EQ(SetCursor(nullptr), a);
  // The display count starts at 0, and each call answers the new count. Two hides and two shows
  // bring it back to 0, so the next test finds it balanced.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  // Moving the pointer by program also produces a mouse move, in child's coordinates: 130 less 110
  // is 20.
  SetCursorPos(130, 130);
  POINT pt{};
  ASSERT_TRUE(GetCursorPos(&pt));
  EXPECT_EQ(pt.x, 130);
  EXPECT_EQ(pt.y, 130);
  platform::pumpUntilIdle();
  expectSequence("moved by the program", {{"child", WM_MOUSEMOVE, Posted | CheckL, 0, at(20, 20)}});
}

// All five clicks are injected before the single pump, and the clock is advanced between the
// fourth and the fifth. The pairs can be told apart only if the time is taken at injection, not at
// retrieval. Every click brings its own move, even where the pointer stays put.
TEST_F(InputTest, DoubleClicksOnlyForClassesThatAsk) {
  input::click(120, 125);
  input::click(120, 125);
  input::click(250, 200);  // top client (150, 100)
  input::click(250, 200);
  (*clock_)->advanceMs(600);
  input::click(250, 200);  // too late for a double click
  platform::pumpUntilIdle();
  expectSequence("double clicks", {
                                      {"child", WM_MOUSEMOVE, Posted},
                                      {"child", WM_LBUTTONDOWN, Posted},
                                      {"child", WM_LBUTTONUP, Posted},
                                      {"child", WM_MOUSEMOVE, Posted},
                                      {"child", WM_LBUTTONDOWN, Posted},
                                      {"child", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDOWN, Posted},
                                      {"top", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDBLCLK, Posted | CheckL, 0, at(150, 100)},
                                      {"top", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDOWN, Posted},
                                      {"top", WM_LBUTTONUP, Posted},
                                  });
}

TEST_F(InputTest, LeaveTrackingReportsOnceWhenThePointerLeaves) {
  input::moveMouse(120, 125);
  platform::pumpUntilIdle();
  // TME_LEAVE is a single request: the leave message uses it up, so the second move inside top
  // brings no other WM_MOUSELEAVE. The leave is delivered before the first move of the window
  // entered.
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, child_, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  input::moveMouse(125, 125);  // still inside
  input::moveMouse(250, 200);  // into top
  input::moveMouse(251, 200);
  platform::pumpUntilIdle();
  expectSequence("leave", {
                              {"child", WM_MOUSEMOVE, Posted},
                              {"child", WM_MOUSEMOVE, Posted},
                              {"child", WM_MOUSELEAVE, Posted},
                              {"top", WM_MOUSEMOVE, Posted},
                              {"top", WM_MOUSEMOVE, Posted},
                          });
  // Tracking a window the pointer is not over reports at once.
  track.hwndTrack = child_;
  ASSERT_TRUE(TrackMouseEvent(&track));
  platform::pumpUntilIdle();
  expectSequence("not there", {{"child", WM_MOUSELEAVE, Posted}});
  // A structure size that does not fit is refused, as is a null pointer.
  track.cbSize = 3;
  EXPECT_FALSE(TrackMouseEvent(&track));
  EXPECT_FALSE(TrackMouseEvent(nullptr));
}

// Outside the client area the messages are the WM_NC ones, with the hit code in wParam and screen
// coordinates in lParam. Inside it wParam carries the button mask and lParam client coordinates.
// Two pixels below the top edge is still the sizing border, fifteen is the caption.
TEST_F(InputTest, TheMiddleButtonAndTheFrameOutsideTheClientArea) {
  HWND framed =
      trace::create("framed", u"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 500, 300, 200, 150);
  SetActiveWindow(framed);
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only(
      {WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_NCMOUSEMOVE, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP});
  input::moveMouse(550, 302);  // the top sizing border
  input::moveMouse(550, 315);  // the caption
  // Buttons are numbered 0 for left, 1 for right and 2 for middle.
  input::mouseButton(2, true);
  input::mouseButton(2, false);
  platform::pumpUntilIdle();
  RECT client;
  GetClientRect(framed, &client);
  POINT inside{10, 10};
  // Converting a client point keeps the test free of the border and caption sizes.
  ClientToScreen(framed, &inside);
  input::moveMouse(inside.x, inside.y);
  input::mouseButton(2, true);
  input::mouseButton(2, false);
  platform::pumpUntilIdle();
  expectSequence("middle button and frame",
                 {
                     {"framed", WM_NCMOUSEMOVE, Posted | CheckW | CheckL, WPARAM(HTTOP), at(550, 302)},
                     {"framed", WM_NCMOUSEMOVE, Posted | CheckW, WPARAM(HTCAPTION)},
                     {"framed", WM_NCMBUTTONDOWN, Posted | CheckW, WPARAM(HTCAPTION)},
                     {"framed", WM_NCMBUTTONUP, Posted | CheckW, WPARAM(HTCAPTION)},
                     {"framed", WM_MOUSEMOVE, Posted | CheckL, 0, at(10, 10)},
                     {"framed", WM_MBUTTONDOWN, Posted | CheckW, MK_MBUTTON},
                     {"framed", WM_MBUTTONUP, Posted | CheckW, 0},
                 });
  DestroyWindow(framed);
}

// The pointer is moved off both windows, and the wheel still reaches child, which has the focus.
// Its lParam stays in screen coordinates, (600, 600). The signed distance is in the high word of
// wParam, so -120 travels as 0xFF88. child's default handling then hands the same message to top.
TEST_F(InputTest, TheWheelGoesToTheFocusAndUpToItsParent) {
  SetFocus(child_);
  input::moveMouse(600, 600);  // the wheel does not follow the pointer
  platform::pumpUntilIdle();
  Log::get().clear();
  input::mouseWheel(-WHEEL_DELTA);
  platform::pumpUntilIdle();
  expectSequence("wheel", {
                              {"child", WM_MOUSEWHEEL, Posted | CheckW | CheckL, MAKEWPARAM(0, WORD(-120)),
                               at(600, 600)},
                              {"top", WM_MOUSEWHEEL, DefProc | CheckW, MAKEWPARAM(0, WORD(-120))},
                          });
}

// WM_CONTEXTMENU comes from the default handling of the right button's release. It gives the point
// in screen coordinates, and wParam still names child when the message has climbed to top, so a
// parent can tell where the click was.
TEST_F(InputTest, RightButtonUpAsksForAContextMenuUpTheParentChain) {
  input::moveMouse(120, 125);
  input::mouseButton(1, true);
  input::mouseButton(1, false);
  platform::pumpUntilIdle();
  expectSequence("context menu",
                 {
                     {"child", WM_MOUSEMOVE, Posted},
                     {"child", WM_RBUTTONDOWN, Posted},
                     {"child", WM_RBUTTONUP, Posted},
                     {"child", WM_CONTEXTMENU, DefProc | CheckW | CheckL, WPARAM(child_), at(120, 125)},
                     {"top", WM_CONTEXTMENU, DefProc | CheckW | CheckL, WPARAM(child_), at(120, 125)},
                 });
}

}  // namespace
