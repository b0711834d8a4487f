// ShowWindow's minimising commands and SW_SHOWDEFAULT in the documented order: SW_MINIMIZE and
// SW_SHOWMINNOACTIVE hand the activation to the next window, SW_SHOWMINIMIZED keeps or takes it
// with the minimised flag, and SW_SHOWDEFAULT shows as SW_SHOWNORMAL (there is no start-up
// information to follow).
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "MessageTrace.h"
#include "OrderFixture.h"
#include "platform/Win32.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Optional;
using trace::PosFlags;
using trace::Scenario;

namespace {

using ShowCommandOrderTest = trace::OrderTest;

// A hidden window minimised without activation: shown at the minimised place, told once (by
// the positioning: a change of state sends no WM_SHOWWINDOW).
const Scenario minNoActiveHidden{"SW_SHOWMINNOACTIVE of a hidden window",
                                 {
                                     {"frame", WM_WINDOWPOSCHANGING},
                                     {"frame", WM_NCCALCSIZE, CheckW, TRUE},
                                     {"frame", WM_WINDOWPOSCHANGED},
                                     {"frame", WM_MOVE, DefProc},
                                     {"frame", WM_SIZE, DefProc | CheckW | CheckL, SIZE_MINIMIZED, 0},
                                 }};

TEST_F(ShowCommandOrderTest, MinimisingAHiddenWindowWithoutActivationLeavesTheActiveOne) {
  HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  SetActiveWindow(other);
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW, nullptr, 30, 40, 300, 200);
  Log::get().clear();
  EXPECT_FALSE(ShowWindow(frame, SW_SHOWMINNOACTIVE));
  expectSequence(minNoActiveHidden);
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);
}

// The active window minimised: it is deactivated with its minimised flag set, the next window
// in z order takes the activation and the focus, then the window goes to its minimised place.
const Scenario minimiseActive{
    "minimise the active window",
    {
        {"frame", WM_NCACTIVATE, CheckW, FALSE},
        {"frame", WM_ACTIVATE, CheckW, MAKEWPARAM(WA_INACTIVE, 1)},
        {"other", WM_NCACTIVATE, CheckW, TRUE},
        {"other", WM_ACTIVATE, CheckW, WA_ACTIVE},
        {"frame", WM_KILLFOCUS, DefProc},
        {"other", WM_SETFOCUS, DefProc},
        {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW},
        {"frame", WM_NCCALCSIZE, CheckW, TRUE},
        {"frame", WM_WINDOWPOSCHANGED, PosFlags, 0, SWP_NOACTIVATE},
        {"frame", WM_MOVE, DefProc},
        {"frame", WM_SIZE, DefProc | CheckW | CheckL, SIZE_MINIMIZED, 0},
    }};

TEST_F(ShowCommandOrderTest, MinimisingTheActiveWindowHandsTheActivationOn) {
  for (int command : {SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_FORCEMINIMIZE}) {
    SCOPED_TRACE(command);
    HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
    SetActiveWindow(frame);
    ASSERT_EQ(GetFocus(), frame);
    Log::get().clear();
    EXPECT_TRUE(ShowWindow(frame, command));
    expectSequence(minimiseActive);
    EXPECT_TRUE(IsIconic(frame));
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetFocus(), other);
    DestroyWindow(frame);
    DestroyWindow(other);
  }
}

// The last window of the thread minimised: nothing is left to activate, so the thread loses the
// activation altogether.
TEST_F(ShowCommandOrderTest, MinimisingTheLastWindowLeavesNoneActive) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  HWND owned = make("owned", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 20, 20);
  SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(frame));
  HWND minimised = make("minimised", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE, nullptr, 0, 0, 20, 20);
  HWND disabled = make("disabled", WS_POPUP | WS_VISIBLE | WS_DISABLED, nullptr, 0, 0, 20, 20);
  ASSERT_TRUE(IsIconic(minimised));
  ASSERT_TRUE(disabled);
  SetActiveWindow(frame);
  Log::get().clear();
  Log::get().only({WM_ACTIVATE, WM_ACTIVATEAPP, WM_SIZE});
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  bool deactivated = false;
  for (const trace::Seen& s : Log::get().seen()) {
    EXPECT_NE(s.message == WM_ACTIVATE && LOWORD(s.wParam) != WA_INACTIVE, true) << s.window;
    deactivated |= s.window == "frame" && s.message == WM_ACTIVATEAPP && s.wParam == FALSE;
  }
  EXPECT_TRUE(deactivated);
}

// SW_SHOWMINIMIZED activates the window it minimises: WM_ACTIVATE carries the minimised flag.
const Scenario showMinimized{"SW_SHOWMINIMIZED of an inactive window",
                             {
                                 {"frame", WM_SIZE, DefProc | CheckW | CheckL, SIZE_MINIMIZED, 0},
                                 {"other", WM_ACTIVATE, CheckW, WA_INACTIVE},
                                 {"frame", WM_ACTIVATE, CheckW, MAKEWPARAM(WA_ACTIVE, 1)},
                             }};

TEST_F(ShowCommandOrderTest, ShowMinimizedActivatesWithTheMinimisedFlag) {
  HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  SetActiveWindow(other);
  Log::get().clear();
  Log::get().only({WM_ACTIVATE, WM_SIZE});
  ShowWindow(frame, SW_SHOWMINIMIZED);
  expectSequence(showMinimized);
  EXPECT_EQ(GetActiveWindow(), frame);
  // Already active and minimised: shown again, nothing changes.
  ShowWindow(frame, SW_SHOWMINIMIZED);
  expectSequence("SW_SHOWMINIMIZED again", {});
}

// SW_SHOWDEFAULT: as SW_SHOWNORMAL, the first show of an overlapped window included.
const Scenario showDefaultFirst{"SW_SHOWDEFAULT at the first show",
                                {
                                    {"frame", WM_SHOWWINDOW, CheckW, TRUE},
                                    {"frame", WM_WINDOWPOSCHANGING},
                                    {"frame", WM_ACTIVATEAPP, CheckW, TRUE},
                                    {"frame", WM_NCACTIVATE, CheckW, TRUE},
                                    {"frame", WM_ACTIVATE, CheckW, WA_ACTIVE},
                                    {"frame", WM_SETFOCUS, DefProc},
                                    {"frame", WM_WINDOWPOSCHANGED},
                                    {"frame", WM_SIZE, CheckW, SIZE_RESTORED},
                                    {"frame", WM_MOVE},
                                }};

const Scenario showDefaultRestores{"SW_SHOWDEFAULT of a minimised window",
                                   {
                                       {"frame", WM_WINDOWPOSCHANGING},
                                       {"frame", WM_GETMINMAXINFO, DefProc},
                                       {"frame", WM_NCCALCSIZE, CheckW, TRUE},
                                       {"frame", WM_WINDOWPOSCHANGED},
                                       {"frame", WM_MOVE, DefProc},
                                       {"frame", WM_SIZE, DefProc | CheckW, SIZE_RESTORED},
                                       {"frame", WM_ACTIVATEAPP, CheckW, TRUE},
                                       {"frame", WM_NCACTIVATE, CheckW, TRUE},
                                       {"frame", WM_ACTIVATE, CheckW, WA_ACTIVE},
                                       {"frame", WM_SETFOCUS, DefProc},
                                   }};

TEST_F(ShowCommandOrderTest, ShowDefaultShowsAndRestoresAsShowNormal) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW, nullptr, 30, 40, 300, 200);
  Log::get().clear();
  EXPECT_FALSE(ShowWindow(frame, SW_SHOWDEFAULT));
  expectSequence(showDefaultFirst);
  ShowWindow(frame, SW_MINIMIZE);
  Log::get().clear();
  EXPECT_TRUE(ShowWindow(frame, SW_SHOWDEFAULT));
  expectSequence(showDefaultRestores);
  RECT r;
  GetWindowRect(frame, &r);
  RECT was{30, 40, 330, 240};
  EXPECT_TRUE(EqualRect(&r, &was));
}

// The commands that show, minimise and maximise, on hidden and on visible inactive windows.
// WM_SHOWWINDOW comes only where the visibility changes and the window stays in its normal
// state (SW_SHOWNA excepted: it always tells); the WINDOWPOS flags are the command's own, and
// maximising asks the limits before anything. SW_SHOWNA and the minimising commands ask with
// SWP_SHOWWINDOW whether or not the window is shown, maximising and restoring only a hidden
// window; WM_WINDOWPOSCHANGED of a window shown already never carries it.
constexpr UINT showInPlace = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
// A change of state is told as SWP_SHOWWINDOW, with SWP_NOACTIVATE where the command does not
// activate: never SWP_FRAMECHANGED or SWP_NOZORDER.
constexpr UINT minimise = SWP_NOACTIVATE | SWP_SHOWWINDOW;
constexpr UINT maximise = SWP_SHOWWINDOW;

const std::vector<trace::Expect> firstSizeAndMove = {
    {"frame", WM_SIZE, CheckW, SIZE_RESTORED},
    {"frame", WM_MOVE},
};
// changed: the flags of WM_WINDOWPOSCHANGED.
std::vector<trace::Expect> toMinimisedPlace(UINT changed) {
  return {
      {"frame", WM_NCCALCSIZE, CheckW, TRUE},
      {"frame", WM_WINDOWPOSCHANGED, PosFlags, 0, changed},
      {"frame", WM_MOVE, DefProc},
      {"frame", WM_SIZE, DefProc | CheckW | CheckL, SIZE_MINIMIZED, 0},
  };
}
const std::vector<trace::Expect> maximisedAndActive = {
    {"frame", WM_GETMINMAXINFO, DefProc},
    {"frame", WM_NCCALCSIZE, CheckW, TRUE},
    {"other", WM_NCACTIVATE, CheckW, FALSE},
    {"other", WM_ACTIVATE, CheckW, WA_INACTIVE},
    {"frame", WM_NCACTIVATE, CheckW, TRUE},
    {"frame", WM_ACTIVATE, CheckW, WA_ACTIVE},
    {"other", WM_KILLFOCUS, DefProc},
    {"frame", WM_SETFOCUS, DefProc},
    {"frame", WM_WINDOWPOSCHANGED},
    {"frame", WM_MOVE, DefProc},
    {"frame", WM_SIZE, DefProc | CheckW, SIZE_MAXIMIZED},
};

std::vector<trace::Expect> join(std::initializer_list<std::vector<trace::Expect>> parts) {
  std::vector<trace::Expect> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct ShowCase {
  const char* name;
  bool visible;  // shown (and inactive) before the command
  int command;
  std::vector<trace::Expect> expected;
  bool visibleAfter = true;
};

const ShowCase showCases[] = {
    {"SW_SHOWNOACTIVATE of a hidden window", false, SW_SHOWNOACTIVATE,
     join({{{"frame", WM_SHOWWINDOW, CheckW, TRUE},
            {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, showInPlace | SWP_NOACTIVATE | SWP_NOZORDER},
            {"frame", WM_WINDOWPOSCHANGED}},
           firstSizeAndMove})},
    // A normal window shown already: the commands that show it normally change nothing.
    {"SW_SHOWNOACTIVATE of a visible window", true, SW_SHOWNOACTIVATE, {}},
    {"SW_SHOWNORMAL of a visible inactive window", true, SW_SHOWNORMAL, {}},
    {"SW_RESTORE of a visible inactive window", true, SW_RESTORE, {}},
    {"SW_SHOWDEFAULT of a visible inactive window", true, SW_SHOWDEFAULT, {}},
    // A top-level window's hide asks for no SWP_NOZORDER and no SWP_NOACTIVATE.
    {"SW_HIDE of a visible inactive window",
     true,
     SW_HIDE,
     {{"frame", WM_SHOWWINDOW, CheckW, FALSE},
      {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE},
      {"frame", WM_WINDOWPOSCHANGED, PosFlags, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE}},
     false},
    {"SW_SHOWNA of a hidden window", false, SW_SHOWNA,
     join({{{"frame", WM_SHOWWINDOW, CheckW, TRUE},
            {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, showInPlace | SWP_NOACTIVATE},
            {"frame", WM_WINDOWPOSCHANGED}},
           firstSizeAndMove})},
    {"SW_SHOWNA of a visible window below another",
     true,
     SW_SHOWNA,
     {{"frame", WM_SHOWWINDOW, CheckW, TRUE},
      {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, showInPlace | SWP_NOACTIVATE},
      {"frame", WM_WINDOWPOSCHANGED, PosFlags, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE}}},
    {"SW_MINIMIZE of a hidden window", false, SW_MINIMIZE,
     join({{{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, minimise}}, toMinimisedPlace(minimise)})},
    {"SW_MINIMIZE of a visible inactive window", true, SW_MINIMIZE,
     join({{{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, minimise}}, toMinimisedPlace(SWP_NOACTIVATE)})},
    {"SW_SHOWMINNOACTIVE of a hidden window", false, SW_SHOWMINNOACTIVE,
     join({{{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, minimise}}, toMinimisedPlace(minimise)})},
    {"SW_SHOWMINNOACTIVE of a visible inactive window", true, SW_SHOWMINNOACTIVE,
     join({{{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, minimise}}, toMinimisedPlace(SWP_NOACTIVATE)})},
    {"SW_SHOWMAXIMIZED of a hidden window", false, SW_SHOWMAXIMIZED,
     join({{{"frame", WM_GETMINMAXINFO}, {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, maximise}},
           maximisedAndActive})},
    {"SW_SHOWMAXIMIZED of a visible inactive window", true, SW_SHOWMAXIMIZED,
     join({{{"frame", WM_GETMINMAXINFO}, {"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, 0}},
           maximisedAndActive})},
};

TEST_F(ShowCommandOrderTest, ShowCommandsTellWhatChangesWithTheirOwnFlags) {
  for (const ShowCase& c : showCases) {
    SCOPED_TRACE(c.name);
    HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    HWND frame = make("frame", WS_OVERLAPPEDWINDOW | (c.visible ? WS_VISIBLE : 0), nullptr, 30, 40, 300, 200);
    SetActiveWindow(other);
    ASSERT_EQ(GetFocus(), other);
    Log::get().clear();
    ShowWindow(frame, c.command);
    expectSequence(trace::Scenario{c.name, c.expected});
    EXPECT_EQ(IsWindowVisible(frame) != FALSE, c.visibleAfter);
    EXPECT_EQ(GetActiveWindow(), c.command == SW_SHOWMAXIMIZED ? frame : other);
    DestroyWindow(frame);
    DestroyWindow(other);
  }
}

// A window that SetWindowPos showed is shown: the commands that show it in place tell it no
// first size and place (WM_SIZE, WM_MOVE), which belong to the show that makes it visible.
TEST_F(ShowCommandOrderTest, ShowingAWindowShownAlreadyTellsNoFirstSizeOrPlace) {
  for (int command : {SW_SHOWNA, SW_SHOW, SW_SHOWNORMAL, SW_SHOWNOACTIVATE, SW_RESTORE, SW_SHOWDEFAULT}) {
    SCOPED_TRACE(command);
    HWND frame = make("frame", WS_OVERLAPPEDWINDOW, nullptr, 30, 40, 300, 200);
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Log::get().only({WM_SIZE, WM_MOVE});
    Log::get().clear();
    ShowWindow(frame, command);
    expectSequence("a show of a shown window", {});
    Log::get().reset();
    trace::registerClass(u"trace");
    DestroyWindow(frame);
  }
}

// Out of the minimised or maximised state: the restoring commands of a shown window tell no
// flag of their own, SW_SHOWNOACTIVATE no activation; a child's restore never activates or
// reorders. The WINDOWPOS flags of WM_WINDOWPOSCHANGING say so (no SWP_SHOWWINDOW: the window
// is shown already).
TEST_F(ShowCommandOrderTest, RestoringTellsTheFlagsOfItsCommand) {
  constexpr UINT restore = 0;
  constexpr UINT quiet = SWP_NOACTIVATE;
  struct Case {
    const char* name;
    DWORD state;  // WS_MINIMIZE or WS_MAXIMIZE
    int command;
    bool child;
    UINT flags;
  } const cases[] = {
      {"SW_RESTORE of a minimised window", WS_MINIMIZE, SW_RESTORE, false, restore},
      {"SW_SHOWNORMAL of a minimised window", WS_MINIMIZE, SW_SHOWNORMAL, false, restore},
      {"SW_SHOWNOACTIVATE of a minimised window", WS_MINIMIZE, SW_SHOWNOACTIVATE, false, restore | quiet},
      {"SW_RESTORE of a maximised window", WS_MAXIMIZE, SW_RESTORE, false, restore},
      {"SW_RESTORE of a minimised child", WS_MINIMIZE, SW_RESTORE, true, restore | quiet | SWP_NOZORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = make("parent", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 400, 400);
    HWND frame = make("frame", (c.child ? WS_CHILD : WS_OVERLAPPED) | WS_CAPTION | WS_VISIBLE,
                      c.child ? parent : nullptr, 30, 40, 300, 200);
    ShowWindow(frame, c.state == WS_MINIMIZE ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED);
    ASSERT_TRUE(GetWindowLongW(frame, GWL_STYLE) & c.state);
    Log::get().clear();
    Log::get().only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED});
    ShowWindow(frame, c.command);
    expectSequence(trace::Scenario{
        c.name, {{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, c.flags}, {"frame", WM_WINDOWPOSCHANGED}}});
    EXPECT_FALSE(GetWindowLongW(frame, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE));
    Log::get().reset();
    trace::registerClass(u"trace");
    DestroyWindow(frame);
    DestroyWindow(parent);
  }
}

// A visible window put in another state: its visibility does not change, so no WM_SHOWWINDOW,
// and the one WM_WINDOWPOSCHANGING tells SWP_SHOWWINDOW only for the minimising commands (a
// shown window is not asked to show by the others), SWP_NOACTIVATE where the command does not
// activate.
TEST_F(ShowCommandOrderTest, AVisibleWindowChangingStateHearsNoShowWindow) {
  struct Case {
    const char* name;
    std::vector<int> before;  // the commands that put the shown window in its first state
    int command;
    UINT flags;
  } const cases[] = {
      {"SW_SHOWMINIMIZED of a normal window", {SW_SHOWNOACTIVATE}, SW_SHOWMINIMIZED, SWP_SHOWWINDOW},
      {"SW_SHOWMAXIMIZED of a normal window", {SW_SHOWNOACTIVATE}, SW_SHOWMAXIMIZED, 0},
      {"SW_SHOWMAXIMIZED of a minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWMAXIMIZED, 0},
      {"SW_SHOWNOACTIVATE of a minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWNOACTIVATE, SWP_NOACTIVATE},
      {"SW_SHOWNOACTIVATE of a maximised window", {SW_SHOWMAXIMIZED}, SW_SHOWNOACTIVATE, SWP_NOACTIVATE},
      {"SW_SHOWMINNOACTIVE of a maximised window", {SW_SHOWMAXIMIZED}, SW_SHOWMINNOACTIVE, minimise},
      {"SW_RESTORE of a maximised window", {SW_SHOWMAXIMIZED}, SW_RESTORE, 0},
      {"SW_RESTORE of a minimised window", {SW_SHOWMINNOACTIVE}, SW_RESTORE, 0},
      {"SW_RESTORE of a minimised window maximised before",
       {SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE},
       SW_RESTORE,
       0},
      {"SW_MINIMIZE of a maximised window", {SW_SHOWMAXIMIZED}, SW_MINIMIZE, minimise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
    for (int command : c.before)
      ShowWindow(frame, command);
    SetActiveWindow(other);
    Log::get().clear();
    Log::get().only({WM_SHOWWINDOW, WM_WINDOWPOSCHANGING});
    EXPECT_TRUE(ShowWindow(frame, c.command));
    expectSequence(trace::Scenario{c.name, {{"frame", WM_WINDOWPOSCHANGING, PosFlags, 0, c.flags}}});
    EXPECT_TRUE(IsWindowVisible(frame));
    Log::get().reset();
    trace::registerClass(u"trace");
    DestroyWindow(frame);
    DestroyWindow(other);
  }
}

// A hidden window hears WM_SHOWWINDOW only where it is in its normal state before the command
// and after it, or where the command is SW_SHOWNA; a show into or out of the minimised or
// maximised state is told by the positioning alone, which still carries SWP_SHOWWINDOW.
TEST_F(ShowCommandOrderTest, AHiddenWindowHearsWmShowWindowOnlyInItsNormalState) {
  struct Case {
    const char* name;
    std::vector<int> before;  // the commands that put the shown window in its state; then hidden
    int command;
    bool tells;
  } const cases[] = {
      {"SW_SHOWMINIMIZED of a hidden normal window", {}, SW_SHOWMINIMIZED, false},
      {"SW_MINIMIZE of a hidden normal window", {}, SW_MINIMIZE, false},
      {"SW_SHOWMINNOACTIVE of a hidden normal window", {}, SW_SHOWMINNOACTIVE, false},
      {"SW_SHOWMAXIMIZED of a hidden normal window", {}, SW_SHOWMAXIMIZED, false},
      {"SW_SHOWMAXIMIZED of a hidden minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWMAXIMIZED, false},
      {"SW_SHOWMINNOACTIVE of a hidden minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWMINNOACTIVE, false},
      {"SW_RESTORE of a hidden minimised window", {SW_SHOWMINNOACTIVE}, SW_RESTORE, false},
      {"SW_SHOWNOACTIVATE of a hidden minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWNOACTIVATE, false},
      {"SW_RESTORE of a hidden minimised window maximised before",
       {SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE},
       SW_RESTORE,
       false},
      {"SW_SHOWNOACTIVATE of a hidden maximised window", {SW_SHOWMAXIMIZED}, SW_SHOWNOACTIVATE, false},
      {"SW_SHOW of a hidden normal window", {}, SW_SHOW, true},
      {"SW_SHOWNORMAL of a hidden normal window", {}, SW_SHOWNORMAL, true},
      {"SW_RESTORE of a hidden normal window", {}, SW_RESTORE, true},
      {"SW_SHOWNA of a hidden minimised window", {SW_SHOWMINNOACTIVE}, SW_SHOWNA, true},
      {"SW_SHOWNA of a hidden maximised window", {SW_SHOWMAXIMIZED}, SW_SHOWNA, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND other = make("other", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    HWND frame =
        make("frame", WS_OVERLAPPEDWINDOW | (c.before.empty() ? 0 : WS_VISIBLE), nullptr, 30, 40, 300, 200);
    for (int command : c.before)
      ShowWindow(frame, command);
    if (!c.before.empty())
      ShowWindow(frame, SW_HIDE);
    SetActiveWindow(other);
    ASSERT_FALSE(IsWindowVisible(frame));
    DWORD state = GetWindowLongW(frame, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE);
    DWORD want = c.before.empty() ? 0 : c.before.back() == SW_SHOWMAXIMIZED ? WS_MAXIMIZE : WS_MINIMIZE;
    ASSERT_EQ(state, want);
    Log::get().clear();
    Log::get().only({WM_SHOWWINDOW, WM_WINDOWPOSCHANGING});
    ShowWindow(frame, c.command);
    std::vector<trace::Expect> expected;
    if (c.tells)
      expected.push_back({"frame", WM_SHOWWINDOW, CheckW, TRUE});
    expected.push_back({"frame", WM_WINDOWPOSCHANGING});
    expectSequence(trace::Scenario{c.name, expected});
    EXPECT_TRUE(IsWindowVisible(frame));
    Log::get().reset();
    trace::registerClass(u"trace");
    DestroyWindow(frame);
    DestroyWindow(other);
  }
}

// The maximised window fills what WM_GETMINMAXINFO offers.
TEST_F(ShowCommandOrderTest, MaximisingFollowsTheLimitsTheWindowGives) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  Log::get().react = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMaxPosition = {7, 8};
      mmi->ptMaxSize = {400, 300};
    }
    return std::nullopt;
  };
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(frame, &r);
  RECT want{7, 8, 407, 308};
  EXPECT_TRUE(EqualRect(&r, &want));
  EXPECT_TRUE(IsZoomed(frame));
}

// A window maximised (and restored) where it stands already hears its new state all the same.
TEST_F(ShowCommandOrderTest, AStateChangeIsToldWhereTheSizeStays) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 30, 40, 300, 200);
  Log::get().react = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMaxPosition = {30, 40};
      mmi->ptMaxSize = {300, 200};
    }
    return std::nullopt;
  };
  Log::get().only({WM_SIZE});
  Log::get().clear();
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  expectSequence("maximised in place", {{"frame", WM_SIZE, DefProc | CheckW, SIZE_MAXIMIZED}});
  ShowWindow(frame, SW_RESTORE);
  expectSequence("restored in place", {{"frame", WM_SIZE, DefProc | CheckW, SIZE_RESTORED}});
}

}  // namespace
