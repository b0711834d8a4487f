// Window messages in the order the Win32 documentation gives them: creation, showing and
// positioning, destruction and the queues. Each scenario is a named table; what this layer keeps
// different on purpose is said beside the table that would show it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "MessageTrace.h"
#include "OrderFixture.h"
#include "platform/Loop.h"
#include "platform/Win32.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::messageName;
using trace::Optional;
using trace::Parent;
using trace::PosFlags;
using trace::Posted;
using trace::Scenario;

namespace {

using DocumentedOrderTest = trace::OrderTest;

// Creation: WM_NCCALCSIZE asks with wParam FALSE (no old client area to keep); popups and
// children hear their size and place at once, overlapped windows at their first show.
const Scenario createPopup{"create a hidden popup",
                           {
                               {"popup", WM_NCCREATE},
                               {"popup", WM_NCCALCSIZE, CheckW, FALSE},
                               {"popup", WM_CREATE},
                               {"popup", WM_SIZE, CheckW | CheckL, SIZE_RESTORED, MAKELPARAM(40, 30)},
                               {"popup", WM_MOVE, CheckL, 0, MAKELPARAM(10, 20)},
                           }};

TEST_F(DocumentedOrderTest, APopupHearsItsSizeAndPlaceAfterCreate) {
  ASSERT_TRUE(make("popup", WS_POPUP, nullptr, 10, 20, 40, 30));
  expectSequence(createPopup);
}

const Scenario createOverlapped{"create a hidden overlapped window",
                                {
                                    {"frame", WM_GETMINMAXINFO},
                                    {"frame", WM_NCCREATE},
                                    {"frame", WM_NCCALCSIZE, CheckW, FALSE},
                                    {"frame", WM_CREATE},
                                }};
const Scenario firstShowOverlapped{"first show of an overlapped window",
                                   {
                                       {"frame", WM_SHOWWINDOW, CheckW, TRUE},
                                       {"frame", WM_WINDOWPOSCHANGING},
                                       {"frame", WM_ACTIVATEAPP, Optional | CheckW, TRUE},
                                       {"frame", WM_NCACTIVATE, Optional | CheckW, TRUE},
                                       {"frame", WM_ACTIVATE, Optional | CheckW, WA_ACTIVE},
                                       {"frame", WM_SETFOCUS, Optional | DefProc},
                                       {"frame", WM_WINDOWPOSCHANGED},
                                       {"frame", WM_SIZE, CheckW, SIZE_RESTORED},
                                       {"frame", WM_MOVE},
                                   }};
const Scenario secondShowOverlapped{"hide and show again",
                                    {
                                        {"frame", WM_SHOWWINDOW, CheckW, FALSE},
                                        {"frame", WM_WINDOWPOSCHANGING},
                                        {"frame", WM_WINDOWPOSCHANGED},
                                        {"frame", WM_NCACTIVATE, Optional | CheckW, FALSE},
                                        {"frame", WM_ACTIVATE, Optional | CheckW, WA_INACTIVE},
                                        {"frame", WM_ACTIVATEAPP, Optional | CheckW, FALSE},
                                        {"frame", WM_KILLFOCUS, Optional},
                                        {"frame", WM_SHOWWINDOW, CheckW, TRUE},
                                        {"frame", WM_WINDOWPOSCHANGING},
                                        {"frame", WM_ACTIVATEAPP, Optional | CheckW, TRUE},
                                        {"frame", WM_NCACTIVATE, Optional | CheckW, TRUE},
                                        {"frame", WM_ACTIVATE, Optional | CheckW, WA_ACTIVE},
                                        {"frame", WM_SETFOCUS, Optional | DefProc},
                                        {"frame", WM_WINDOWPOSCHANGED},
                                    }};

TEST_F(DocumentedOrderTest, AnOverlappedWindowHearsItsSizeAndPlaceAtItsFirstShow) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW, nullptr, 10, 20, 300, 200);
  ASSERT_TRUE(frame);
  expectSequence(createOverlapped);
  ShowWindow(frame, SW_SHOW);
  expectSequence(firstShowOverlapped);
  ShowWindow(frame, SW_HIDE);
  ShowWindow(frame, SW_SHOW);
  expectSequence(secondShowOverlapped);
}

// A child's creation and destruction are told to its parent and on up, until a window with
// WS_EX_NOPARENTNOTIFY (the child itself or an ancestor) stops it.
const Scenario createChild{"create a visible child of a child",
                           {
                               {"inner", WM_NCCREATE},
                               {"inner", WM_NCCALCSIZE, CheckW, FALSE},
                               {"inner", WM_CREATE},
                               {"inner", WM_SIZE, CheckW | CheckL, SIZE_RESTORED, MAKELPARAM(20, 10)},
                               {"inner", WM_MOVE, CheckL, 0, MAKELPARAM(5, 6)},
                               {"middle", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_CREATE, 7)},
                               {"outer", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_CREATE, 7)},
                               {"inner", WM_SHOWWINDOW, CheckW, TRUE},
                               {"inner", WM_WINDOWPOSCHANGING},
                               {"inner", WM_WINDOWPOSCHANGED},
                           }};
const Scenario destroyChild{"destroy a visible child of a child",
                            {
                                {"middle", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_DESTROY, 7)},
                                {"outer", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_DESTROY, 7)},
                                {"inner", WM_SHOWWINDOW, CheckW, FALSE},
                                {"inner", WM_WINDOWPOSCHANGING},
                                {"inner", WM_WINDOWPOSCHANGED},
                                {"inner", WM_DESTROY},
                                {"inner", WM_NCDESTROY},
                            }};

TEST_F(DocumentedOrderTest, AChildsCreationAndDestructionAreToldToItsParents) {
  HWND outer = make("outer", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
  HWND middle = make("middle", WS_CHILD | WS_VISIBLE, outer, 0, 0, 100, 100);
  Log::get().parent(outer);
  Log::get().parent(middle);
  Log::get().clear();
  Log::get().nameNext("inner");
  HWND inner = CreateWindowExW(0, u"trace", u"", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, middle,
                               reinterpret_cast<HMENU>(std::uintptr_t(7)), nullptr, nullptr);
  ASSERT_TRUE(inner);
  expectSequence(createChild);
  DestroyWindow(inner);
  expectSequence(destroyChild);
}

TEST_F(DocumentedOrderTest, NoParentNotifyStopsTheNotifications) {
  HWND outer = make("outer", WS_POPUP, nullptr, 0, 0, 200, 200);
  HWND middle = make("middle", WS_CHILD, outer, 0, 0, 100, 100, WS_EX_NOPARENTNOTIFY);
  Log::get().parent(outer);
  Log::get().parent(middle);
  Log::get().only({WM_PARENTNOTIFY});
  Log::get().clear();
  // The middle window tells nobody above it; its own children still tell it.
  make("asks", WS_CHILD, middle, 0, 0, 10, 10);
  expectSequence("a child of a quiet window",
                 {{"middle", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_CREATE, 0)}});
  HWND quiet = make("quiet", WS_CHILD, middle, 0, 0, 10, 10, WS_EX_NOPARENTNOTIFY);
  DestroyWindow(quiet);
  expectSequence("a quiet child", {});
}

// Showing and positioning: a call that changes nothing sends nothing that says "changed".
TEST_F(DocumentedOrderTest, ShowingOrPlacingAgainChangesNothing) {
  HWND popup = make("popup", WS_POPUP | WS_VISIBLE, nullptr, 10, 10, 50, 50);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, popup, 1, 1, 5, 5);
  Log::get().clear();
  ShowWindow(popup, SW_SHOW);
  ShowWindow(child, SW_SHOW);
  SetWindowPos(popup, nullptr, 10, 10, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(child, nullptr, 1, 1, 5, 5, SWP_NOZORDER | SWP_NOACTIVATE);
  expectSequence("nothing changes", {
                                        {"popup", WM_WINDOWPOSCHANGING, Optional},
                                        {"child", WM_WINDOWPOSCHANGING, Optional},
                                    });
}

const Scenario showHiddenParentsChild{"show the child of a hidden parent",
                                      {
                                          {"child", WM_SHOWWINDOW, CheckW, TRUE},
                                      }};

TEST_F(DocumentedOrderTest, ShowingTheChildOfAHiddenParentOnlySetsItsStyle) {
  HWND popup = make("popup", WS_POPUP, nullptr, 10, 10, 50, 50);
  HWND child = make("child", WS_CHILD, popup, 1, 1, 5, 5);
  Log::get().clear();
  ShowWindow(child, SW_SHOW);
  expectSequence(showHiddenParentsChild);
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(child));
}

// A child that has WS_VISIBLE under a hidden parent: nothing of it is on screen, so hiding,
// showing and destroying it tell it through WM_SHOWWINDOW alone, and SW_SHOWNA tells it even
// when the style is set already.
struct StyleOnlyStep {
  const char* name;
  std::function<void(HWND)> act;
  std::vector<trace::Expect> expected;
  bool visibleAfter;
};

TEST_F(DocumentedOrderTest, TheVisibleChildOfAHiddenParentHearsOnlyWmShowWindow) {
  HWND popup = make("popup", WS_POPUP, nullptr, 10, 10, 50, 50);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, popup, 1, 1, 5, 5);
  Log::get().parent(popup);
  const StyleOnlyStep steps[] = {
      {"SW_HIDE", [](HWND h) { ShowWindow(h, SW_HIDE); }, {{"child", WM_SHOWWINDOW, CheckW, FALSE}}, false},
      {"SW_SHOWNA", [](HWND h) { ShowWindow(h, SW_SHOWNA); }, {{"child", WM_SHOWWINDOW, CheckW, TRUE}}, true},
      {"SW_SHOWNA again",
       [](HWND h) { ShowWindow(h, SW_SHOWNA); },
       {{"child", WM_SHOWWINDOW, CheckW, TRUE}},
       true},
      {"SW_SHOW again", [](HWND h) { ShowWindow(h, SW_SHOW); }, {}, true},
  };
  for (const StyleOnlyStep& step : steps) {
    Log::get().clear();
    step.act(child);
    expectSequence(Scenario{step.name, step.expected});
    EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0, step.visibleAfter) << step.name;
  }
  Log::get().clear();
  DestroyWindow(child);
  expectSequence("destroy the visible child of a hidden parent",
                 {
                     {"popup", WM_PARENTNOTIFY, Parent | CheckW, MAKEWPARAM(WM_DESTROY, 0)},
                     {"child", WM_SHOWWINDOW, CheckW, FALSE},
                     {"child", WM_DESTROY},
                     {"child", WM_NCDESTROY},
                 });
}

// SW_SHOWNA shows again what is shown already: WM_SHOWWINDOW and the asking half of a show,
// SWP_SHOWWINDOW included, with no move, size or activation when nothing moved.
const Scenario showNaVisible{"SW_SHOWNA of a visible child and popup",
                             {
                                 {"child", WM_SHOWWINDOW, CheckW, TRUE},
                                 {"child", WM_WINDOWPOSCHANGING, PosFlags, 0,
                                  SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER},
                                 {"popup", WM_SHOWWINDOW, CheckW, TRUE},
                                 {"popup", WM_WINDOWPOSCHANGING, PosFlags, 0,
                                  SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE},
                             }};

TEST_F(DocumentedOrderTest, ShowNaOfAVisibleWindowShowsItAgainInPlace) {
  HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 100, 10, 50, 50);
  HWND popup = make("popup", WS_POPUP | WS_VISIBLE, nullptr, 10, 10, 50, 50);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, popup, 1, 1, 5, 5);
  SetActiveWindow(other);
  SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Log::get().clear();
  ShowWindow(child, SW_SHOWNA);
  ShowWindow(popup, SW_SHOWNA);
  expectSequence(showNaVisible);
  EXPECT_EQ(GetActiveWindow(), other);
}

// SW_SHOWNA of an overlapped window that SetWindowPos showed: it is shown already, so it
// hears no first size and place (WM_SIZE, WM_MOVE) from the show, though it is asked with
// SWP_SHOWWINDOW.
const Scenario showNaShownByPos{"SW_SHOWNA of an overlapped window SetWindowPos showed",
                                {
                                    {"frame", WM_SHOWWINDOW, CheckW, TRUE},
                                    {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0,
                                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE},
                                    {"frame", WM_WINDOWPOSCHANGED, Optional},
                                }};

TEST_F(DocumentedOrderTest, ShowNaOfAVisibleTopLevelWindowTellsNoSizeOrPlace) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW, nullptr, 30, 40, 300, 200);
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(IsWindowVisible(frame));
  Log::get().clear();
  EXPECT_TRUE(ShowWindow(frame, SW_SHOWNA));
  expectSequence(showNaShownByPos);
}

// SW_SHOW of a shown popup changes nothing, the activation included; SetWindowPos with
// SWP_SHOWWINDOW and without SWP_NOACTIVATE activates it like any other SetWindowPos, and the
// popup hears its move to the top a second time, from the activation.
const Scenario showPosVisible{
    "SWP_SHOWWINDOW of a visible inactive popup",
    {
        {"b", WM_WINDOWPOSCHANGING},
        {"a", WM_NCACTIVATE, CheckW, FALSE},
        {"a", WM_ACTIVATE, CheckW, WA_INACTIVE},
        {"b", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE},
        {"b", WM_NCACTIVATE, CheckW, TRUE},
        {"b", WM_ACTIVATE, CheckW, WA_ACTIVE},
        {"a", WM_KILLFOCUS, DefProc},
        {"b", WM_SETFOCUS, DefProc},
        {"b", WM_WINDOWPOSCHANGED, Optional},
    }};

const Scenario showPosVisibleQuietly{
    "SWP_SHOWWINDOW | SWP_NOACTIVATE of a visible inactive popup",
    {
        {"b", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE},
        {"b", WM_WINDOWPOSCHANGED, Optional},
    }};

TEST_F(DocumentedOrderTest, ShowingAShownPopupActivatesItOnlyThroughSetWindowPos) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  HWND b = make("b", WS_POPUP | WS_VISIBLE, nullptr, 60, 0, 50, 50);
  SetActiveWindow(a);
  Log::get().clear();
  ShowWindow(b, SW_SHOW);
  expectSequence("SW_SHOW of a visible inactive popup", {});
  EXPECT_EQ(GetActiveWindow(), a);
  SetWindowPos(b, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  expectSequence(showPosVisible);
  EXPECT_EQ(GetActiveWindow(), b);
  // With SWP_NOACTIVATE as well the popup is still asked (without SWP_SHOWWINDOW, which a shown
  // window never hears), and nothing else happens.
  SetActiveWindow(a);
  Log::get().clear();
  SetWindowPos(b, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  expectSequence(showPosVisibleQuietly);
  EXPECT_EQ(GetActiveWindow(), a);
}

// Resizing a window with a sizing border: the default procedure of WM_WINDOWPOSCHANGING asks
// its limits and keeps the new size to them.
const Scenario resizeThickFrame{"resize a thick-frame window",
                                {
                                    {"frame", WM_WINDOWPOSCHANGING},
                                    {"frame", WM_GETMINMAXINFO, DefProc},
                                    {"frame", WM_NCCALCSIZE, CheckW, TRUE},
                                    {"frame", WM_WINDOWPOSCHANGED},
                                    {"frame", WM_SIZE, DefProc | CheckW, SIZE_RESTORED},
                                }};

TEST_F(DocumentedOrderTest, ResizingAThickFrameAsksItsLimits) {
  HWND frame = make("frame", WS_POPUP | WS_THICKFRAME, nullptr, 0, 0, 200, 200);
  Log::get().react = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_GETMINMAXINFO)
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {150, 120};
    return std::nullopt;
  };
  Log::get().clear();
  SetWindowPos(frame, nullptr, 0, 0, 100, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  expectSequence(resizeThickFrame);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 300);
}

// SetParent of a visible child: hidden where it was, placed in the new parent at the same
// numbers (a move on screen, so WM_MOVE), then shown again.
const Scenario reparentVisible{"SetParent of a visible child",
                               {
                                   {"child", WM_SHOWWINDOW, CheckW, FALSE},
                                   {"child", WM_WINDOWPOSCHANGING, PosFlags, 0,
                                    SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE},
                                   {"child", WM_WINDOWPOSCHANGED},
                                   {"child", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE},
                                   {"child", WM_WINDOWPOSCHANGED},
                                   {"child", WM_MOVE, DefProc | CheckL, 0, MAKELPARAM(5, 6)},
                                   {"child", WM_SHOWWINDOW, CheckW, TRUE},
                                   {"child", WM_WINDOWPOSCHANGING},
                                   {"child", WM_WINDOWPOSCHANGED},
                               }};

TEST_F(DocumentedOrderTest, SetParentHidesMovesAndShowsAVisibleChild) {
  HWND from = make("from", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  HWND to = make("to", WS_POPUP | WS_VISIBLE, nullptr, 200, 0, 100, 100);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, from, 5, 6, 20, 10);
  Log::get().clear();
  EXPECT_EQ(SetParent(child, to), from);
  expectSequence(reparentVisible);
  RECT r;
  GetWindowRect(child, &r);
  RECT want{205, 6, 225, 16};
  EXPECT_TRUE(EqualRect(&r, &want));
  EXPECT_TRUE(IsWindowVisible(child));
}

// Minimising: the window goes to its minimised place with a zero WM_SIZE; restoring brings the
// normal placement back.
TEST_F(DocumentedOrderTest, MinimisingReportsAZeroSizeAndRestoreBringsThePlaceBack) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  Log::get().clear();
  ShowWindow(frame, SW_MINIMIZE);
  bool sawMinimized = false;
  for (const trace::Seen& s : Log::get().seen())
    if (s.message == WM_SIZE) {
      EXPECT_EQ(s.wParam, WPARAM(SIZE_MINIMIZED));
      EXPECT_EQ(s.lParam, 0);
      sawMinimized = true;
    }
  EXPECT_TRUE(sawMinimized);
  EXPECT_TRUE(IsIconic(frame));
  ShowWindow(frame, SW_RESTORE);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_FALSE(IsIconic(frame));
}

// Activation: both windows hear WM_NCACTIVATE; the focus follows the activation.
const Scenario switchActivation{"activate another popup",
                                {
                                    {"a", WM_NCACTIVATE, CheckW, FALSE},
                                    {"a", WM_ACTIVATE, CheckW, WA_INACTIVE},
                                    {"b", WM_NCACTIVATE, CheckW, TRUE},
                                    {"b", WM_ACTIVATE, CheckW, WA_ACTIVE},
                                    {"a", WM_KILLFOCUS, DefProc},
                                    {"b", WM_SETFOCUS, DefProc},
                                }};

TEST_F(DocumentedOrderTest, ActivationMovesBetweenWindowsAndTakesTheFocus) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  HWND b = make("b", WS_POPUP | WS_VISIBLE, nullptr, 60, 0, 50, 50);
  SetActiveWindow(a);
  ASSERT_EQ(GetFocus(), a);
  Log::get().clear();
  SetActiveWindow(b);
  expectSequence(switchActivation);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
}

// SetActiveWindow of a hidden window brings it to the top, told twice before the thread hears
// that it became active: with no window active before, without activating it and then as a
// plain move to the top; taken from another active window (once that one is deactivated), the
// plain move first. SetFocus on a child of a hidden window tells the move once.
const Scenario activateHidden{
    "SetActiveWindow of a hidden popup",
    {
        {"hidden", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE},
        {"hidden", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE},
        {"hidden", WM_ACTIVATEAPP, CheckW, TRUE},
        {"hidden", WM_NCACTIVATE, CheckW, TRUE},
        {"hidden", WM_ACTIVATE, CheckW, WA_ACTIVE},
        {"hidden", WM_SETFOCUS, DefProc},
    }};
const Scenario activateHiddenFromAnother{
    "SetActiveWindow of a hidden popup from another active popup",
    {
        {"other", WM_NCACTIVATE, CheckW, FALSE},
        {"other", WM_ACTIVATE, CheckW, WA_INACTIVE},
        {"hidden", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE},
        {"hidden", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE},
        {"hidden", WM_NCACTIVATE, CheckW, TRUE},
        {"hidden", WM_ACTIVATE, CheckW, WA_ACTIVE},
        {"other", WM_KILLFOCUS, DefProc},
        {"hidden", WM_SETFOCUS, DefProc},
    }};
const Scenario focusInHidden{
    "SetFocus on a child of an inactive hidden popup",
    {
        {"hidden", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE},
        {"hidden", WM_ACTIVATEAPP, CheckW, TRUE},
        {"hidden", WM_NCACTIVATE, CheckW, TRUE},
        {"hidden", WM_ACTIVATE, CheckW, WA_ACTIVE},
        {"hidden", WM_SETFOCUS, DefProc},
        {"hidden", WM_KILLFOCUS},
        {"child", WM_SETFOCUS},
    }};

TEST_F(DocumentedOrderTest, ActivatingAHiddenWindowTellsItsMoveToTheTopFirst) {
  HWND hidden = make("hidden", WS_POPUP, nullptr, 0, 0, 50, 50);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, hidden, 0, 0, 10, 10);
  Log::get().clear();
  SetActiveWindow(hidden);
  expectSequence(activateHidden);
  SetActiveWindow(nullptr);
  Log::get().clear();
  SetFocus(child);
  expectSequence(focusInHidden);
  EXPECT_EQ(GetActiveWindow(), hidden);
  EXPECT_EQ(GetFocus(), child);
  HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 60, 0, 50, 50);
  SetActiveWindow(other);
  SetWindowPos(hidden, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(GetFocus(), other);
  Log::get().clear();
  SetActiveWindow(hidden);
  expectSequence(activateHiddenFromAnother);
  EXPECT_EQ(GetActiveWindow(), hidden);
  EXPECT_EQ(GetWindow(other, GW_HWNDPREV), hidden);  // brought to the top
}

// Disabling a window takes the focus from it only when it holds the focus itself; a child
// that has it keeps it.
TEST_F(DocumentedOrderTest, DisablingAParentLeavesTheFocusOnItsChild) {
  HWND popup = make("popup", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, popup, 0, 0, 10, 10);
  SetFocus(child);
  Log::get().clear();
  EnableWindow(popup, FALSE);
  expectSequence("disable the parent of the focus", {{"popup", WM_ENABLE, CheckW, FALSE}});
  EXPECT_EQ(GetFocus(), child);
  EnableWindow(popup, TRUE);
  Log::get().clear();
  EnableWindow(child, FALSE);
  expectSequence("disable the focus", {
                                          {"child", WM_KILLFOCUS, CheckW, 0},
                                          {"child", WM_ENABLE, CheckW, FALSE},
                                      });
  EXPECT_EQ(GetFocus(), nullptr);
}

// The desktop as the foreground window: the thread's active window is deactivated.
const Scenario foregroundDesktop{"SetForegroundWindow of the desktop",
                                 {
                                     {"a", WM_NCACTIVATE, CheckW, FALSE},
                                     {"a", WM_ACTIVATE, CheckW, WA_INACTIVE},
                                     {"a", WM_ACTIVATEAPP, CheckW, FALSE},
                                     {"a", WM_KILLFOCUS, CheckW, 0},
                                 }};

TEST_F(DocumentedOrderTest, TheDesktopInTheForegroundDeactivatesTheActiveWindow) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  SetActiveWindow(a);
  ASSERT_EQ(GetFocus(), a);
  Log::get().clear();
  EXPECT_TRUE(SetForegroundWindow(GetDesktopWindow()));
  expectSequence(foregroundDesktop);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(DocumentedOrderTest, ActivationStaysWithTheCallersThread) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  SetActiveWindow(a);
  HWND refused = a;
  DWORD error = 0;
  std::thread other([&] {
    SetLastError(0);
    refused = SetActiveWindow(a);
    error = GetLastError();
  });
  other.join();
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetActiveWindow(), a);
}

// Destruction: hidden first; deactivated while the focus is still set, so that WM_ACTIVATE's
// handler can save it; the capture is released after WM_DESTROY.
const Scenario destroyActive{"destroy the active window",
                             {
                                 {"a", WM_WINDOWPOSCHANGING},
                                 {"a", WM_WINDOWPOSCHANGED},
                                 {"a", WM_NCACTIVATE, CheckW, FALSE},
                                 {"a", WM_ACTIVATE, CheckW, WA_INACTIVE},
                                 {"a", WM_ACTIVATEAPP, CheckW, FALSE},
                                 {"a", WM_KILLFOCUS},
                                 {"a", WM_DESTROY},
                                 {"a", WM_CAPTURECHANGED},
                                 {"a", WM_NCDESTROY},
                             }};

TEST_F(DocumentedOrderTest, DestroyingTheActiveWindowDeactivatesItWithTheFocusStillSet) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  SetActiveWindow(a);
  SetCapture(a);
  HWND focusAtDeactivation = nullptr;
  Log::get().react = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ACTIVATE && LOWORD(w) == WA_INACTIVE)
      focusAtDeactivation = GetFocus();
    return std::nullopt;
  };
  Log::get().clear();
  DestroyWindow(a);
  expectSequence(destroyActive);
  EXPECT_EQ(focusAtDeactivation, a);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Queues.
// A window's posted messages go with it; a WM_QUIT posted to it asks the thread to end: it
// becomes a quit of the thread (no window, its code kept, lParam 0).
TEST_F(DocumentedOrderTest, PostedMessagesGoWithTheWindowAndAQuitBecomesTheThreads) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  PostMessageW(popup, WM_USER, 1, 2);
  PostMessageW(popup, WM_QUIT, 5, 9);
  PostMessageW(popup, WM_USER + 1, 3, 4);
  Log::get().clear();
  DestroyWindow(popup);
  Log::get().clear();
  struct Left {
    BOOL got;
    UINT message;
    HWND hwnd;
    WPARAM wParam;
    LPARAM lParam;
  } const left[] = {
      {FALSE, WM_QUIT, nullptr, 5, 0},
  };
  for (const Left& l : left) {
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), l.got);
    EXPECT_EQ(msg.message, l.message);
    EXPECT_EQ(msg.hwnd, l.hwnd);
    EXPECT_EQ(msg.wParam, l.wParam);
    EXPECT_EQ(msg.lParam, l.lParam);
    EXPECT_EQ(DispatchMessageW(&msg), 0);
  }
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  expectSequence("dispatched to a window that is gone", {});
}

// A window that posts its close, a message of its own and the thread's quit: the close destroys
// it (the default procedure), its own message goes with it, and the loop ends at the quit.
const Scenario closeThenQuit{"WM_CLOSE, WM_USER and the quit posted, the window destroyed",
                             {
                                 {"popup", WM_CLOSE, Posted},
                                 {"popup", WM_DESTROY, trace::DefProc},
                                 {"popup", WM_NCDESTROY, trace::DefProc},
                             }};

TEST_F(DocumentedOrderTest, TheLoopHearsTheCloseThenTheQuitAndNotTheMessagesOfAWindowGone) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  Log::get().only({WM_CLOSE, WM_USER, WM_DESTROY, WM_NCDESTROY});
  Log::get().clear();
  PostMessageW(popup, WM_CLOSE, 0, 0);
  PostMessageW(popup, WM_USER, 0, 0);
  PostQuitMessage(7);
  std::vector<UINT> taken;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    taken.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  taken.push_back(msg.message);
  EXPECT_EQ(taken, (std::vector<UINT>{WM_CLOSE, WM_QUIT}));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(IsWindow(popup));
  expectSequence(closeThenQuit);
}

// A window that, in its WM_CLOSE, posts to itself a message of its own and two quits, then is
// destroyed: the first quit is the thread's, the rest goes with the window.
TEST_F(DocumentedOrderTest, AWindowClosingWithQuitsPostedLeavesTheFirstQuit) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == popup && m == WM_CLOSE) {
      PostMessageW(popup, WM_USER, 0, 0);
      PostMessageW(popup, WM_QUIT, 0x1234, 0x55);
      PostMessageW(popup, WM_QUIT, 0x4321, 0x66);
    }
    return std::nullopt;  // the default procedure destroys the window
  };
  Log::get().only({WM_CLOSE, WM_USER, WM_QUIT});
  Log::get().clear();
  PostMessageW(popup, WM_CLOSE, 0, 0);
  std::vector<MSG> taken;
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    taken.push_back(msg);
    DispatchMessageW(&msg);
  }
  taken.push_back(msg);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].message, WM_CLOSE);
  EXPECT_EQ(taken[1].message, WM_QUIT);
  EXPECT_EQ(taken[1].hwnd, nullptr);
  EXPECT_EQ(taken[1].wParam, 0x1234u);
  EXPECT_EQ(taken[1].lParam, 0);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << messageName(msg.message);
  expectSequence("the close alone reaches the window", {{"popup", WM_CLOSE, Posted}});
}

// A child painted now while its parent's paint is pending: a parent that paints over its
// children (no WS_CLIPCHILDREN) paints first; one that clips them waits for its own turn, and
// the child with it: no child paints before a parent that waits.
TEST_F(DocumentedOrderTest, AChildPaintedNowWaitsForAParentThatPaintsOverIt) {
  for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
    SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
    HWND parent = make("parent", WS_POPUP | WS_VISIBLE | clip, nullptr, 30, 40, 300, 200);
    HWND child = make("child", WS_CHILD | WS_VISIBLE, parent, 10, 10, 100, 50);
    UpdateWindow(parent);
    Log::get().keep(WM_PAINT);
    Log::get().keep(WM_ERASEBKGND);
    Log::get().clear();
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    const std::vector<trace::Expect> both = {{"parent", WM_PAINT},
                                             {"parent", WM_ERASEBKGND, DefProc},
                                             {"child", WM_PAINT},
                                             {"child", WM_ERASEBKGND, DefProc}};
    expectSequence(Scenario{"UpdateWindow of the child", clip ? std::vector<trace::Expect>{} : both});
    UpdateWindow(parent);
    expectSequence(Scenario{"the parent's turn", clip ? both : std::vector<trace::Expect>{}});
    Log::get().ignore(WM_PAINT);
    Log::get().ignore(WM_ERASEBKGND);
    DestroyWindow(parent);
  }
}

// The queue paints no child before a parent that paints over it: a PeekMessageW for the child
// alone finds no WM_PAINT while the parent's waits, and the parent's turn comes first.
TEST_F(DocumentedOrderTest, TheQueuePaintsAParentBeforeTheChildItPaintsOver) {
  HWND parent = make("parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  HWND child = make("child", WS_CHILD | WS_VISIBLE | WS_BORDER, parent, 10, 10, 100, 100);
  UpdateWindow(parent);
  Log::get().keep(WM_PAINT);
  Log::get().keep(WM_ERASEBKGND);
  Log::get().only({WM_PAINT, WM_ERASEBKGND});
  Log::get().clear();
  RECT r{20, 20, 30, 30};
  RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, child, WM_PAINT, WM_PAINT, PM_REMOVE));
  while (PeekMessageW(&msg, parent, WM_PAINT, WM_PAINT, PM_REMOVE))
    DispatchMessageW(&msg);
  expectSequence("the parent's queue", {{"parent", WM_PAINT, Posted},
                                        {"parent", WM_ERASEBKGND, DefProc},
                                        {"child", WM_PAINT, Posted},
                                        {"child", WM_ERASEBKGND, DefProc}});
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
}

// RedrawWindow with RDW_FRAME and RDW_ERASENOW draws the invalid frame before it returns, even
// where nothing is to be erased.
TEST_F(DocumentedOrderTest, EraseNowDrawsAnInvalidFrameAtOnce) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  UpdateWindow(frame);
  Log::get().keep(WM_NCPAINT);
  Log::get().keep(WM_ERASEBKGND);
  Log::get().clear();
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW);
  expectSequence("RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW", {{"frame", WM_NCPAINT}});
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ERASENOW);
  expectSequence("and with RDW_ERASE", {{"frame", WM_NCPAINT}, {"frame", WM_ERASEBKGND}});
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  expectSequence("without RDW_ERASENOW the next paint draws it", {});
  UpdateWindow(frame);
}

// Which children RedrawWindow covers: RDW_ALLCHILDREN takes them in even where the parent clips
// them (WS_CLIPCHILDREN), RDW_NOCHILDREN leaves them out even where it does not, and otherwise
// they go with a parent that paints over them. RDW_ERASENOW erases each window it covered
// before it returns, parent first; the children it took stay invalid for their WM_PAINT.
TEST_F(DocumentedOrderTest, RedrawWindowCoversTheChildrenItsFlagsName) {
  constexpr UINT eraseNow = RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW;
  struct Case {
    const char* name;
    DWORD parentStyle;
    UINT flags;
    bool childCovered;
  } const cases[] = {
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN, eraseNow, false},
      {"WS_CLIPCHILDREN and RDW_ALLCHILDREN", WS_CLIPCHILDREN, eraseNow | RDW_ALLCHILDREN, true},
      {"no WS_CLIPCHILDREN", 0, eraseNow, true},
      {"no WS_CLIPCHILDREN and RDW_NOCHILDREN", 0, eraseNow | RDW_NOCHILDREN, false},
      {"RDW_NOCHILDREN wins over RDW_ALLCHILDREN", 0, eraseNow | RDW_NOCHILDREN | RDW_ALLCHILDREN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = make("parent", WS_POPUP | WS_VISIBLE | c.parentStyle, nullptr, 30, 40, 300, 200);
    HWND child = make("child", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, parent, 10, 10, 100, 100);
    HWND grandchild = make("grandchild", WS_CHILD | WS_VISIBLE, child, 10, 10, 50, 50);
    UpdateWindow(parent);
    Log::get().keep(WM_ERASEBKGND);
    Log::get().only({WM_ERASEBKGND});
    Log::get().clear();
    RedrawWindow(parent, nullptr, nullptr, c.flags);
    std::vector<trace::Expect> expected = {{"parent", WM_ERASEBKGND}};
    if (c.childCovered)
      expected.push_back({"child", WM_ERASEBKGND});
    // The child clips the grandchild: only RDW_ALLCHILDREN goes on down to it.
    if (c.childCovered && (c.flags & RDW_ALLCHILDREN))
      expected.push_back({"grandchild", WM_ERASEBKGND});
    expectSequence(trace::Scenario{c.name, expected});
    EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE) != FALSE, c.childCovered);
    EXPECT_EQ(GetUpdateRect(grandchild, nullptr, FALSE) != FALSE,
              c.childCovered && (c.flags & RDW_ALLCHILDREN) != 0);
    UpdateWindow(parent);
    Log::get().reset();
    trace::registerClass(u"trace");
    DestroyWindow(parent);
  }
}

// RDW_VALIDATE validates the window; with RDW_ALLCHILDREN the children under the rectangle too,
// and theirs, each where the rectangle covers it; RDW_NOCHILDREN wins.
TEST_F(DocumentedOrderTest, RedrawWindowValidatesTheChildrenItsFlagsName) {
  struct Case {
    const char* name;
    UINT flags;
    bool wholeRect;
    bool childValid;
  } const cases[] = {
      {"RDW_VALIDATE alone", RDW_VALIDATE, true, false},
      {"with RDW_ALLCHILDREN", RDW_VALIDATE | RDW_ALLCHILDREN, true, true},
      {"RDW_NOCHILDREN wins", RDW_VALIDATE | RDW_ALLCHILDREN | RDW_NOCHILDREN, true, false},
      {"a rectangle beside the child", RDW_VALIDATE | RDW_ALLCHILDREN, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = make("parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, 30, 40, 300, 200);
    HWND child = make("child", WS_CHILD | WS_VISIBLE, parent, 10, 10, 100, 100);
    HWND grandchild = make("grandchild", WS_CHILD | WS_VISIBLE, child, 10, 10, 50, 50);
    UpdateWindow(parent);
    for (HWND w : {parent, child, grandchild})
      InvalidateRect(w, nullptr, TRUE);
    RECT beside{150, 120, 300, 200};
    RedrawWindow(parent, c.wholeRect ? nullptr : &beside, nullptr, c.flags);
    EXPECT_EQ(GetUpdateRect(parent, nullptr, FALSE) != FALSE, !c.wholeRect);
    EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE) == FALSE, c.childValid);
    EXPECT_EQ(GetUpdateRect(grandchild, nullptr, FALSE) == FALSE, c.childValid);
    DestroyWindow(parent);
  }
}

TEST_F(DocumentedOrderTest, QueueStatusTellsWhatIsNewSinceTheLastCall) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  GetQueueStatus(QS_ALLINPUT);
  PostMessageW(popup, WM_USER, 0, 0);
  DWORD first = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(first) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
  EXPECT_EQ(LOWORD(first) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
  DWORD second = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(second) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));  // still there
  EXPECT_EQ(LOWORD(second) & QS_POSTMESSAGE, 0u);                     // but not new
  PostMessageW(popup, WM_USER, 0, 0);
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_ALLINPUT)) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
}

// The quit request counts as a posted message, new when it was asked for.
TEST_F(DocumentedOrderTest, QueueStatusTellsOfANewQuitRequest) {
  GetQueueStatus(QS_ALLINPUT);
  PostQuitMessage(3);
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
  EXPECT_EQ(LOWORD(status) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
}

// What is posted while a message sent from another thread waits stays new for a caller that
// asks of posts, whatever was asked of sends meanwhile: a call clears only the kinds it asks.
TEST_F(DocumentedOrderTest, QueueStatusTellsOfAPostWhileASendWaits) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  GetQueueStatus(QS_ALLINPUT);
  std::thread sender([&] { SendMessageW(popup, WM_USER + 2, 0, 0); });
  PostMessageW(popup, WM_USER, 0, 0);
  // The sender blocks until this thread looks at its queue: wait for its message to arrive.
  while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
    std::this_thread::yield();
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status) & (QS_POSTMESSAGE | QS_SENDMESSAGE), DWORD(QS_POSTMESSAGE | QS_SENDMESSAGE));
  EXPECT_EQ(LOWORD(status) & QS_POSTMESSAGE, DWORD(QS_POSTMESSAGE));
  Log::get().only({WM_USER, WM_USER + 2});
  Log::get().clear();
  platform::pumpUntilIdle();
  sender.join();
  expectSequence("the send, then the post", {{"popup", WM_USER + 2}, {"popup", WM_USER, Posted}});
}

TEST_F(DocumentedOrderTest, PeekingForAnInvalidWindowFails) {
  MSG msg;
  SetLastError(0);
  EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(std::uintptr_t(0x7777)), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

const Scenario broadcast{"broadcast",
                         {
                             {"a", WM_SYSCOLORCHANGE, Posted},
                             {"a", 0xC123, Posted},
                         }};

TEST_F(DocumentedOrderTest, BroadcastsCarrySystemAndRegisteredMessagesOnly) {
  make("a", WS_POPUP, nullptr);
  Log::get().only({WM_SYSCOLORCHANGE, WM_USER + 1, WM_APP + 1, 0xC123});
  Log::get().clear();
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0));
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_USER + 1, 0, 0));  // private: nobody gets it
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_APP + 1, 0, 0));   // private as well
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, 0xC123, 0, 0));       // a registered message
  platform::pumpUntilIdle();
  expectSequence(broadcast);
  SendMessageW(HWND_BROADCAST, WM_USER + 1, 0, 0);
  SendMessageW(HWND_BROADCAST, 0xC123, 1, 0);
  expectSequence("sent broadcast", {{"a", 0xC123, CheckW, 1}});
}

// Another thread of the process may set and kill a window's timers; they run on the window's
// own thread.
TEST_F(DocumentedOrderTest, AnotherThreadSetsAndKillsAWindowsTimers) {
  HWND popup = make("popup", WS_POPUP, nullptr);
  ASSERT_NE(SetTimer(popup, 3, 100000, nullptr), 0u);
  UINT_PTR setResult = 0;
  BOOL killResult = FALSE;
  std::thread other([&] {
    setResult = SetTimer(popup, 4, 0, nullptr);
    killResult = KillTimer(popup, 3);
  });
  other.join();
  ASSERT_EQ(setResult, 4u);
  EXPECT_TRUE(killResult);
  EXPECT_FALSE(KillTimer(popup, 3));  // killed by the other thread
  Log::get().only({WM_TIMER});
  Log::get().clear();
  MSG msg;
  while (!PeekMessageW(&msg, popup, WM_TIMER, WM_TIMER, PM_REMOVE))
    WaitMessage();
  DispatchMessageW(&msg);
  expectSequence("a timer set by another thread", {{"popup", WM_TIMER, Posted | CheckW, 4}});
  EXPECT_TRUE(KillTimer(popup, 4));
}

}  // namespace
