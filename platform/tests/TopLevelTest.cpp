// Top-level behaviour as tables: placement round trips, minimise, maximise and restore with
// their WM_SIZE kinds and the minimised flag of WM_ACTIVATE, TOPMOST order, the full-screen
// switch and back, tracking limits against a small display, frame geometry per style set,
// WM_NCPAINT through a window context, erasing at once, and FlashWindow.
#include <gtest/gtest.h>

#include <cstring>

#include "MessageTrace.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Optional;
using trace::Posted;

namespace {

using platform::Monitor;

// A primary monitor whose work area leaves a 30-pixel band at the top, and a second one.
const std::vector<Monitor> twoMonitors = {
    Monitor{{0, 0, 1024, 768}, {0, 30, 1024, 768}, true},
    Monitor{{1024, 0, 2304, 1024}, {1024, 0, 2304, 1000}, false},
};

// Fixture for the tests below. Each one starts with the two monitors installed, the window class
// "top" registered and the message queue emptied, and creates its windows through make(), so that
// TearDown can destroy them even when a fatal assertion ends the test early.
class TopLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the address is kept, so that a test can change the monitors later through display_. The
    // fixture does not delete the display.
    display_ = &platform::headless::install(twoMonitors);
    Log::get().reset();
    // A system colour index plus one is the Win32 way to name a class brush. It erases client
    // areas in COLOR_WINDOW, which the pixel checks of the framed child rely on.
    trace::registerClass(u"top", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1)));
    MSG m;
    // Messages left by an earlier test are taken out without being dispatched, so they cannot turn
    // up in this test's log.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    // Some windows are gone by now: tests destroy their own, and destroying a parent or owner
    // takes its children and owned windows along. Hence the check of each handle before it is
    // destroyed.
    for (HWND h : made_)
      if (IsWindow(h))
        DestroyWindow(h);
    Log::get().reset();
  }
  // Creates a window of class "top" and records it for TearDown. The name is the label that
  // expected sequences use for it. For a WS_CHILD style the last argument is the parent, for a
  // popup it is the owner.
  HWND make(const char* name, DWORD style, int x, int y, int w, int h, DWORD exStyle = 0,
            HWND parent = nullptr) {
    HWND hwnd = trace::create(name, u"top", style, parent, x, y, w, h, exStyle);
    made_.push_back(hwnd);
    return hwnd;
  }
  platform::headless::HeadlessDisplay* display_ = nullptr;
  std::vector<HWND> made_;
};

// The length has to be filled in first, because the call refuses any other value. A failure is
// reported but does not stop the test, and the caller then gets a structure that is zero apart
// from its length.
WINDOWPLACEMENT placementOf(HWND hwnd) {
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  EXPECT_TRUE(GetWindowPlacement(hwnd, &p));
  return p;
}

// One way of leaving a window, with the showCmd and flags its placement must then report. A
// negative command stands for two steps, maximise and then minimise, which no single command
// expresses.
struct PlacementCase {
  const char* name;
  int command;  // how the window is left before its placement is read
  UINT showCmd;
  UINT flags;
};
// The command given and the showCmd read back can differ: SW_MINIMIZE is reported as
// SW_SHOWMINIMIZED. Only the last row carries WPF_RESTORETOMAXIMIZED, as only there was the window
// maximised before it was minimised.
const PlacementCase placementCases[] = {
    {"normal", SW_SHOWNORMAL, SW_SHOWNORMAL, 0},
    {"maximised", SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED, 0},
    {"minimised", SW_MINIMIZE, SW_SHOWMINIMIZED, 0},
    {"minimised from maximised", -1, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED},
};

TEST_F(TopLevelTest, PlacementRoundTripsThroughItsFortyFourBytes) {
  for (const PlacementCase& c : placementCases) {
    SCOPED_TRACE(c.name);
    HWND a = make("a", WS_OVERLAPPEDWINDOW, 100, 130, 300, 200);
    if (c.command < 0) {
      ShowWindow(a, SW_SHOWMAXIMIZED);
      ShowWindow(a, SW_MINIMIZE);
    } else {
      ShowWindow(a, c.command);
    }
    WINDOWPLACEMENT p = placementOf(a);
    EXPECT_EQ(p.showCmd, c.showCmd);
    EXPECT_EQ(p.flags, c.flags);
    // Workspace coordinates: the work area starts 30 pixels down.
    RECT normal{100, 100, 400, 300};
    // Created at (100,130) with size 300 by 200, the window covers {100,130,400,330} on the
    // screen. Less the 30 pixels above the work area, that gives {100,100,400,300}, and minimising
    // or maximising must not change it.
    EXPECT_TRUE(EqualRect(&p.rcNormalPosition, &normal));
    // Three 32-bit fields, two points and a rectangle make 12 + 16 + 16 = 44 bytes. Both copies
    // depend on the structure having exactly this size.
    unsigned char bytes[44];
    std::memcpy(bytes, &p, sizeof bytes);  // what the settings file keeps

    // The second window starts with another position and size, so any agreement with the first can
    // only come from the placement applied to it.
    HWND b = make("b", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50);
    WINDOWPLACEMENT q;
    std::memcpy(&q, bytes, sizeof q);
    ASSERT_TRUE(SetWindowPlacement(b, &q));
    EXPECT_TRUE(IsWindowVisible(b));  // setting a placement shows the window
    EXPECT_EQ(IsZoomed(b), IsZoomed(a));
    EXPECT_EQ(IsIconic(b), IsIconic(a));
    WINDOWPLACEMENT back = placementOf(b);
    EXPECT_EQ(back.showCmd, p.showCmd);
    EXPECT_EQ(back.flags, p.flags);
    EXPECT_TRUE(EqualRect(&back.rcNormalPosition, &p.rcNormalPosition));
    ShowWindow(b, SW_RESTORE);
    // With this flag the first restore leads from minimised back to maximised, and only a second
    // one reaches the normal rectangle. The other rows are there after one restore.
    if (c.flags & WPF_RESTORETOMAXIMIZED) {
      EXPECT_TRUE(IsZoomed(b));
      ShowWindow(b, SW_RESTORE);
    }
    RECT r;
    GetWindowRect(b, &r);
    // The way back adds the 30 pixels again: the stored top of 100 becomes 130 on the screen.
    RECT screen{100, 130, 400, 330};
    EXPECT_TRUE(EqualRect(&r, &screen));
    DestroyWindow(a);
    DestroyWindow(b);
  }
}

TEST_F(TopLevelTest, PlacementOfAnotherLengthFails) {
  HWND a = make("a", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  WINDOWPLACEMENT p{};
  // Zero and a length on either side of the right one, 44, must all be refused. The last error is
  // cleared in each round, so the code read afterwards comes from this round's call.
  for (UINT length : {0u, 40u, 48u}) {
    p.length = length;
    SetLastError(0);
    EXPECT_FALSE(GetWindowPlacement(a, &p));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetWindowPlacement(a, &p));
  }
  // A placement that is accepted shows the window, so a window still hidden proves that the
  // refused calls had no effect.
  EXPECT_FALSE(IsWindowVisible(a));
  // With the right length set again, the next two failures can only come from the unknown handle
  // and the null pointer.
  p.length = sizeof p;
  EXPECT_FALSE(GetWindowPlacement(reinterpret_cast<HWND>(std::uintptr_t(0x5555)), &p));
  EXPECT_FALSE(GetWindowPlacement(a, nullptr));
}

TEST_F(TopLevelTest, MinimiseMaximiseRestoreTellSizeKindsAndTheMinimisedFlag) {
  HWND a = make("a", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  ShowWindow(a, SW_SHOW);
  Log::get().clear();
  // From here the log holds these three kinds only. Each expectSequence below lists just what
  // arrived since the one before it, with no clear() in between, so the order of the steps
  // matters.
  Log::get().only({WM_SIZE, WM_ACTIVATE, WM_GETMINMAXINFO});
  ShowWindow(a, SW_MINIMIZE);
  // The high word of wParam is the minimised flag: MAKEWPARAM(WA_INACTIVE, 1) is 0x10000. It is
  // already set when the window loses activation, before WM_SIZE arrives with a client area of 0
  // by 0.
  expectSequence("minimise", {
                                 {"a", WM_ACTIVATE, CheckW, MAKEWPARAM(WA_INACTIVE, 1)},
                                 {"a", WM_SIZE, DefProc | CheckW | CheckL, SIZE_MINIMIZED, 0},
                             });
  ShowWindow(a, SW_RESTORE);
  // Resized back: the default procedure of WM_WINDOWPOSCHANGING asks the limits.
  expectSequence("restore from minimised",
                 {
                     {"a", WM_GETMINMAXINFO, DefProc},
                     {"a", WM_SIZE, DefProc | CheckW, SIZE_RESTORED},
                     {"a", WM_ACTIVATE, CheckW, WA_ACTIVE},  // after restoring: not minimised
                 });
  ShowWindow(a, SW_SHOWMAXIMIZED);
  // Maximising asks first for the maximised place, then for the limits of the resize.
  expectSequence("maximise", {
                                 {"a", WM_GETMINMAXINFO},
                                 {"a", WM_GETMINMAXINFO, DefProc},
                                 {"a", WM_SIZE, DefProc | CheckW, SIZE_MAXIMIZED},
                             });
  ShowWindow(a, SW_MINIMIZE);
  expectSequence("minimise the maximised", {
                                               {"a", WM_ACTIVATE, CheckW, MAKEWPARAM(WA_INACTIVE, 1)},
                                               {"a", WM_SIZE, DefProc | CheckW, SIZE_MINIMIZED},
                                           });
  // Shown without activation, a minimised window comes back as it was: maximised.
  ShowWindow(a, SW_SHOWNOACTIVATE);
  expectSequence("back to maximised without activation", {
                                                             {"a", WM_GETMINMAXINFO},
                                                             {"a", WM_GETMINMAXINFO, DefProc},
                                                             {"a", WM_SIZE, DefProc | CheckW, SIZE_MAXIMIZED},
                                                         });
  EXPECT_TRUE(IsZoomed(a));
  ShowWindow(a, SW_RESTORE);
  // WM_ACTIVATE comes again because the step before left the window inactive. WM_GETMINMAXINFO
  // comes once, for the limits of the resize, since no maximised place is needed.
  expectSequence("restore", {
                                {"a", WM_GETMINMAXINFO, DefProc},
                                {"a", WM_SIZE, DefProc | CheckW, SIZE_RESTORED},
                                {"a", WM_ACTIVATE, CheckW, WA_ACTIVE},
                            });
  RECT r;
  GetWindowRect(a, &r);
  RECT was{100, 100, 400, 300};
  EXPECT_TRUE(EqualRect(&r, &was));
  ShowWindow(a, SW_FORCEMINIMIZE);
  EXPECT_TRUE(IsIconic(a));
}

TEST_F(TopLevelTest, TopmostWindowsStayAboveTheRest) {
  HWND a = make("a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND b = make("b", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND c = make("c", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  // Walks the desktop's children from the front to the back and adds a letter for each of the
  // three windows, so the first letter is the frontmost. Other top-level windows are passed over.
  auto order = [&] {
    std::string names;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      for (auto [hwnd, name] : {std::pair{a, 'a'}, std::pair{b, 'b'}, std::pair{c, 'c'}})
        if (h == hwnd)
          names += name;
    return names;
  };
  // Bringing a, b and c to the top in turn fixes the starting order as "cba", whatever order
  // creation left. SWP_NOACTIVATE keeps activation from moving windows as well.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), "cba");
  // One move, the whole order expected after it, and whether the moved window must then carry
  // WS_EX_TOPMOST.
  struct Step {
    HWND window;
    HWND after;
    const char* order;
    bool topmost;
  };
  // The steps build on each other, so a row cannot be moved or removed alone. From "cba", making a
  // topmost gives "acb"; HWND_TOP then lifts b over c but not over a, which gives "abc".
  const Step steps[] = {
      {a, HWND_TOPMOST, "acb", true},     // above everything
      {b, HWND_TOP, "abc", false},        // to the top of the ordinary windows only
      {c, HWND_TOPMOST, "cab", true},     // the newest topmost window first
      {a, HWND_NOTOPMOST, "cab", false},  // first among the ordinary ones
      {c, HWND_BOTTOM, "abc", false},     // the bottom ends topmost
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.order);
    ASSERT_TRUE(SetWindowPos(s.window, s.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(order(), s.order);
    EXPECT_EQ((GetWindowLongW(s.window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, s.topmost);
  }
}

// As on Win32, the windows an activated window owns (directly or through others) come along
// in front of it, in their order among themselves; the rest keep theirs.
TEST_F(TopLevelTest, ActivatingAnOwnerKeepsTheWindowsItOwnsInFrontOfIt) {
  HWND owner = make("o", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND other = make("x", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND owned = make("d", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, owner);
  HWND ownedByOwned = make("e", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, owned);
  // The positions here match the letters of "oxde" in the lambda below: owner, other, owned, and
  // the window owned by the owned one. Change both together.
  HWND all[] = {owner, other, owned, ownedByOwned};
  auto order = [&] {
    std::string names;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      for (int i = 0; i < 4; ++i)
        if (h == all[i])
          names += "oxde"[i];
    return names;
  };
  // Activating d, then e, then x settles a known order to start from: x alone in front, with e, d
  // and o behind it.
  SetActiveWindow(owned);
  SetActiveWindow(ownedByOwned);
  SetActiveWindow(other);
  EXPECT_EQ(order(), "xedo");
  // Both d and e come along, e because its owner d is itself owned by o. The group keeps its
  // order, so "xedo" becomes "edox".
  SetActiveWindow(owner);
  EXPECT_EQ(order(), "edox");
  // Activating d changes nothing in the order: e, which d owns, stays in front of it, and o stays
  // behind.
  SetActiveWindow(owned);
  EXPECT_EQ(order(), "edox");
  SetActiveWindow(other);
  EXPECT_EQ(order(), "xedo");
}

TEST_F(TopLevelTest, FullScreenAndBackRestoreStyleAndRectangleExactly) {
  for (int monitor = 0; monitor < 2; ++monitor) {
    SCOPED_TRACE(monitor);
    // The left edge chooses the monitor: 100 lies on the first, and 1200 on the second, which
    // begins at 1024.
    int x = monitor == 0 ? 100 : 1200;
    HWND a = make("a", WS_OVERLAPPEDWINDOW, x, 100, 400, 300);
    ShowWindow(a, SW_SHOW);
    DWORD style = GetWindowLongW(a, GWL_STYLE);
    RECT saved, savedClient;
    GetWindowRect(a, &saved);
    GetClientRect(a, &savedClient);
    // The switch of a resizable frame: frame styles off, the monitor's whole area as client.
    HMONITOR m = MonitorFromRect(&saved, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{sizeof info, {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(m, &info));
    EXPECT_TRUE(EqualRect(&info.rcMonitor, &twoMonitors[monitor].rcMonitor));
    // Everything that draws a frame is taken off, while other bits such as WS_VISIBLE stay.
    // AdjustWindowRectEx then has no border to add, so the window rectangle equals the monitor's
    // and the client area fills it.
    DWORD full =
        style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    SetWindowLongW(a, GWL_STYLE, LONG(full));
    RECT r = info.rcMonitor;
    AdjustWindowRectEx(&r, full, FALSE, GetWindowLongW(a, GWL_EXSTYLE));
    Log::get().clear();
    Log::get().only({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    // Changing the style does not recompute the client area by itself. The new size does, which is
    // why WM_NCCALCSIZE is expected without SWP_FRAMECHANGED being passed.
    ASSERT_TRUE(SetWindowPos(a, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0));
    int mw = info.rcMonitor.right - info.rcMonitor.left, mh = info.rcMonitor.bottom - info.rcMonitor.top;
    // WM_MOVE carries the client origin, (0,0) or (1024,0), and WM_SIZE the monitor's full size,
    // 1024 by 768 or 1280 by 1024. The kind is SIZE_RESTORED, because filling a monitor this way
    // is not maximising.
    expectSequence("into full screen",
                   {
                       {"a", WM_WINDOWPOSCHANGING},
                       {"a", WM_NCCALCSIZE, CheckW, TRUE},
                       {"a", WM_WINDOWPOSCHANGED},
                       {"a", WM_MOVE, DefProc | CheckL, 0, MAKELPARAM(WORD(x < 1024 ? 0 : 1024), 0)},
                       {"a", WM_SIZE, DefProc | CheckW | CheckL, SIZE_RESTORED, MAKELPARAM(mw, mh)},
                   });
    RECT client, window;
    GetClientRect(a, &client);
    EXPECT_EQ(client.right, mw);
    EXPECT_EQ(client.bottom, mh);
    // The style has to be back before the window is resized, so that the client area is computed
    // with the old frame. In the other order the saved client rectangle would not come back.
    SetWindowLongW(a, GWL_STYLE, LONG(style));
    ASSERT_TRUE(SetWindowPos(a, nullptr, saved.left, saved.top, saved.right - saved.left,
                             saved.bottom - saved.top, SWP_NOZORDER | SWP_NOACTIVATE));
    Log::get().reset();
    GetWindowRect(a, &window);
    GetClientRect(a, &client);
    EXPECT_TRUE(EqualRect(&window, &saved));
    EXPECT_TRUE(EqualRect(&client, &savedClient));
    EXPECT_EQ(DWORD(GetWindowLongW(a, GWL_STYLE)), style);
    DestroyWindow(a);
  }
}

TEST_F(TopLevelTest, TrackingMinimumHoldsOnADisplaySmallerThanIt) {
  display_->setMonitors({Monitor{{0, 0, 250, 150}, {0, 0, 250, 150}, true}});
  HWND a = make("a", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
  // Set after creation, because the lambda needs the handle. Answering 0 ends the message here
  // with a minimum of 300 by 200, while an empty optional leaves any other message to its usual
  // handling.
  Log::get().react = [a](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (h != a || m != WM_GETMINMAXINFO)
      return std::nullopt;
    auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
    mmi->ptMinTrackSize = POINT{300, 200};
    return 0;
  };
  ShowWindow(a, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  ShowWindow(a, SW_RESTORE);
  // The minimum also binds a plain SetWindowPos: 100 by 80 is asked for and 300 by 200 results, as
  // it did when maximising on the 250 by 150 display.
  SetWindowPos(a, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE);
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
}

// Styles for one kind of window. With child set, the test creates it inside a parent, and its
// position then counts from the parent's client area.
struct StyleSet {
  const char* name;
  DWORD style, exStyle;
  bool child;
};
// The style sets the toolkit creates: panes, tooltips, frames, the message dialog, edits,
// tables, popup panes.
const StyleSet styleSets[] = {
    {"pane", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, WS_EX_CONTROLPARENT, true},
    {"tooltip", WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, WS_EX_TOOLWINDOW, false},
    {"frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, false},
    {"message dialog", WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION, WS_EX_DLGMODALFRAME, false},
    {"tool frame", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, false},
    {"edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, true},
    {"table", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, true},
    {"popup pane", WS_POPUP | WS_BORDER, 0, false},
    {"static edge", WS_CHILD | WS_VISIBLE, WS_EX_STATICEDGE, true},
};

TEST_F(TopLevelTest, AdjustWindowRectAgreesWithWindowAndClientRectangles) {
  HWND parent = make("parent", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
  for (const StyleSet& s : styleSets) {
    SCOPED_TRACE(s.name);
    // The wanted client area is 200 by 100 at (50,60). AdjustWindowRectEx grows it by the frame,
    // the window is created with the result, and the client area must come out at exactly this
    // size and place.
    RECT want{50, 60, 250, 160};  // the client area asked for
    RECT r = want;
    ASSERT_TRUE(AdjustWindowRectEx(&r, s.style, FALSE, s.exStyle));
    HWND w = make("w", s.style, r.left, r.top, r.right - r.left, r.bottom - r.top, s.exStyle,
                  s.child ? parent : nullptr);
    RECT window, client;
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    EXPECT_EQ(window.right - window.left, r.right - r.left);
    EXPECT_EQ(window.bottom - window.top, r.bottom - r.top);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // A child's wanted origin is relative to its parent, so it is converted to screen coordinates
    // before the comparison. A top-level window's is on the screen already.
    POINT wantOrigin{want.left, want.top};
    if (s.child)
      ClientToScreen(parent, &wantOrigin);
    EXPECT_EQ(origin.x, wantOrigin.x);
    EXPECT_EQ(origin.y, wantOrigin.y);
    DestroyWindow(w);
  }
}

// The table's frame: default processing, then a one-pixel line along the outer edge.
TEST_F(TopLevelTest, NonClientPaintingGoesThroughAWindowContext) {
  HWND top = make("top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
  // Created without WS_VISIBLE, so that its first paint happens only after the log has been
  // cleared and narrowed.
  HWND table = make("table", WS_CHILD | WS_BORDER | WS_VSCROLL, 10, 10, 100, 80, 0, top);
  const COLORREF mark = RGB(255, 0, 255);
  // The default procedure runs first, since it would otherwise paint its border over the line.
  // Returning 0 then keeps WM_NCPAINT from being processed a second time.
  Log::get().react = [table, mark](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (h != table || m != WM_NCPAINT)
      return std::nullopt;
    DefWindowProcW(h, m, w, l);
    HDC dc = GetWindowDC(h);
    HBRUSH b = CreateSolidBrush(mark);
    // A window context has its origin at the window's corner, not the client's, so this rectangle
    // is the whole 100 by 80 window and FrameRect draws along its outermost pixels.
    RECT r{0, 0, 100, 80};
    FrameRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
    return 0;
  };
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT});
  ShowWindow(table, SW_SHOW);
  platform::pumpUntilIdle();
  expectSequence("first paint of a framed child", {
                                                      {"table", WM_PAINT, Posted},
                                                      {"table", WM_NCPAINT, DefProc},
                                                      {"table", WM_ERASEBKGND, DefProc},
                                                  });
  // The window is 100 wide, so column 99 is the right edge of the line. One pixel further in,
  // (1,1) is already client area and (98,40) belongs to the vertical scroll bar.
  EXPECT_EQ(platform::headless::pixel(table, 0, 0), mark);
  EXPECT_EQ(platform::headless::pixel(table, 99, 40), mark);
  EXPECT_EQ(platform::headless::pixel(table, 1, 1), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(platform::headless::pixel(table, 98, 40), GetSysColor(COLOR_SCROLLBAR));
  // A frame invalidated through RedrawWindow is drawn by the BeginPaint of the next paint.
  RedrawWindow(table, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  // Nothing is sent at once: without RDW_UPDATENOW or RDW_ERASENOW the frame and the client area
  // are only marked for the next paint.
  expectSequence("RDW_FRAME", {});
  platform::pumpUntilIdle();
  expectSequence("then frame and client, not erased", {
                                                          {"table", WM_PAINT, Posted},
                                                          {"table", WM_NCPAINT, DefProc},
                                                      });
  EXPECT_EQ(platform::headless::pixel(table, 0, 0), mark);
  // Erasing now, painting later.
  RedrawWindow(table, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
  expectSequence("RDW_ERASENOW", {{"table", WM_ERASEBKGND}});
  RECT left;
  // Erasing early leaves the update region in place, so a paint is still due. That paint finds the
  // background done and sends no second WM_ERASEBKGND.
  EXPECT_TRUE(GetUpdateRect(table, &left, FALSE));
  platform::pumpUntilIdle();
  expectSequence("the paint after erasing", {{"table", WM_PAINT, Posted}});
}

// The caption shows the window's text and follows it when it changes.
TEST_F(TopLevelTest, CaptionShowsTheTitleAndFollowsItsChanges) {
  HWND frame = make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 60, 240, 120);
  // Counts the pixels in the caption bar that differ from the active caption colour. The frame has
  // to be the active window, or the whole bar would count. An untitled bar gives 0, so anything
  // above that comes from the text.
  auto inkInCaption = [frame] {
    int edge = GetSystemMetrics(SM_CXFRAME);
    int height = GetSystemMetrics(SM_CYCAPTION) - 1;
    int ink = 0;
    for (int y = edge; y < edge + height; ++y)
      for (int x = edge; x < 240 - edge; ++x)
        ink += platform::headless::pixel(frame, x, y) != GetSysColor(COLOR_ACTIVECAPTION);
    return ink;
  };
  platform::pumpUntilIdle();
  EXPECT_EQ(inkInCaption(), 0) << "no title, an empty bar";
  ASSERT_TRUE(SetWindowTextW(frame, u"Wg title"));
  platform::pumpUntilIdle();
  int titled = inkInCaption();
  // A loose lower bound, so the check does not hang on the exact shapes of the glyphs.
  EXPECT_GT(titled, 20);
  ASSERT_TRUE(SetWindowTextW(frame, u""));
  platform::pumpUntilIdle();
  EXPECT_EQ(inkInCaption(), 0) << "the old title is gone";
}

TEST_F(TopLevelTest, AChildIsNotPaintedBeforeItsParentsPendingPaint) {
  HWND top = make("top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
  HWND child = make("child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, 0, top);
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only({WM_PAINT});
  InvalidateRect(child, nullptr, TRUE);  // first the child,
  // The child covers 10 to 60 both ways, so this corner does not touch it. Each window has its own
  // reason to paint, and the order of the paints cannot come from the order of the InvalidateRect
  // calls.
  RECT corner{150, 100, 160, 110};
  InvalidateRect(top, &corner, TRUE);  // then a part of the parent away from it
  platform::pumpUntilIdle();
  expectSequence("parent first", {
                                     {"top", WM_PAINT, Posted},
                                     {"child", WM_PAINT, Posted},
                                 });
}

TEST_F(TopLevelTest, FlashWindowAnswersTheCaptionStateBefore) {
  HWND a = make("a", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  ShowWindow(a, SW_SHOW);
  // The answers below depend on the caption being drawn active at the start, so the test stops
  // here if it is not.
  ASSERT_EQ(GetActiveWindow(), a);
  Log::get().clear();
  Log::get().only({WM_NCACTIVATE});
  EXPECT_TRUE(FlashWindow(a, TRUE));   // was drawn active
  EXPECT_FALSE(FlashWindow(a, TRUE));  // was inverted
  EXPECT_TRUE(FlashWindow(a, FALSE));  // back to active, nothing to undo
  // Three calls give two messages: the first inverts the caption to inactive, the second inverts
  // it back, and the third finds it active already and sends nothing.
  expectSequence("flashing", {
                                 {"a", WM_NCACTIVATE, CheckW, FALSE},
                                 {"a", WM_NCACTIVATE, CheckW, TRUE},
                             });
  EXPECT_FALSE(FlashWindow(reinterpret_cast<HWND>(std::uintptr_t(0x3333)), TRUE));
}

TEST_F(TopLevelTest, SetParentHidesMovesAndShowsThroughSetWindowPos) {
  HWND one = make("one", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
  HWND two = make("two", WS_POPUP | WS_VISIBLE, 300, 0, 200, 150);
  HWND shown = make("shown", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, 0, one);
  HWND hidden = make("hidden", WS_CHILD, 10, 20, 30, 40, 0, one);
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW, WM_PARENTNOTIFY});
  EXPECT_EQ(SetParent(shown, two), one);
  // Three position changes in a row: hiding, moving to the new parent, and showing again, with
  // WM_SHOWWINDOW ahead of the first and the last. No WM_PARENTNOTIFY is sent, though the log
  // would record it.
  expectSequence("SetParent of a shown child", {
                                                   {"shown", WM_SHOWWINDOW, CheckW, FALSE},
                                                   {"shown", WM_WINDOWPOSCHANGING},
                                                   {"shown", WM_WINDOWPOSCHANGED},
                                                   {"shown", WM_WINDOWPOSCHANGING},
                                                   {"shown", WM_WINDOWPOSCHANGED},
                                                   {"shown", WM_SHOWWINDOW, CheckW, TRUE},
                                                   {"shown", WM_WINDOWPOSCHANGING},
                                                   {"shown", WM_WINDOWPOSCHANGED},
                                               });
  // Placed in its new parent, a hidden child moved too, though nothing of it shows.
  EXPECT_EQ(SetParent(hidden, two), one);
  // Only the middle one of the three changes remains, as there is nothing to hide or to show
  // again.
  expectSequence("SetParent of a hidden child", {
                                                    {"hidden", WM_WINDOWPOSCHANGING},
                                                    {"hidden", WM_WINDOWPOSCHANGED},
                                                });
  EXPECT_EQ(GetParent(shown), two);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_EQ(GetWindow(two, GW_CHILD), hidden);  // the last one moved is on top
  RECT r;
  GetWindowRect(shown, &r);
  // The child keeps its place relative to the parent: (10,20) inside a window at (300,0) is
  // (310,20) on the screen.
  EXPECT_EQ(r.left, 310);
  EXPECT_EQ(r.top, 20);
  platform::pumpUntilIdle();
  Log::get().reset();
  SetLastError(0);
  // The window "shown" is by now a child of "two", so "two" cannot become its child in turn. Null
  // reports the refusal, as it does for the unknown handle after it.
  EXPECT_EQ(SetParent(two, shown), nullptr);  // a cycle
  EXPECT_EQ(SetParent(reinterpret_cast<HWND>(std::uintptr_t(0x4444)), two), nullptr);
}

}  // namespace
