// Bad input to the window calls: dead handles, another thread's windows, unknown flags and
// commands, and windows destroyed by their own handlers in the middle of a call. Each fails as
// documented with its last error, sends nothing and never touches freed memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "MessageTrace.h"
#include "OrderFixture.h"
#include "platform/Win32.h"

using trace::expectSequence;
using trace::Log;

namespace {

using WindowBadInputTest = trace::OrderTest;

struct DeadHandleCase {
  const char* call;
  std::function<bool(HWND)> fails;  // true when the call answered its failure value
};

const DeadHandleCase deadHandleCases[] = {
    {"SetWindowPos", [](HWND h) { return !SetWindowPos(h, nullptr, 1, 2, 3, 4, SWP_NOZORDER); }},
    {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
    {"MoveWindow", [](HWND h) { return !MoveWindow(h, 1, 2, 3, 4, TRUE); }},
    {"GetWindowRect",
     [](HWND h) {
       RECT r;
       return !GetWindowRect(h, &r);
     }},
    {"GetClientRect",
     [](HWND h) {
       RECT r;
       return !GetClientRect(h, &r);
     }},
    {"SetParent", [](HWND h) { return SetParent(h, nullptr) == nullptr; }},
    {"SetActiveWindow", [](HWND h) { return SetActiveWindow(h) == nullptr; }},
    {"SetFocus", [](HWND h) { return SetFocus(h) == nullptr; }},
    {"DestroyWindow", [](HWND h) { return !DestroyWindow(h); }},
    {"PostMessageW", [](HWND h) { return !PostMessageW(h, WM_USER, 0, 0); }},
    {"SetWindowTextW", [](HWND h) { return !SetWindowTextW(h, u"x"); }},
    {"GetWindowPlacement",
     [](HWND h) {
       WINDOWPLACEMENT p{};
       p.length = sizeof p;
       return !GetWindowPlacement(h, &p);
     }},
    {"InvalidateRect", [](HWND h) { return !InvalidateRect(h, nullptr, TRUE); }},
    {"UpdateWindow", [](HWND h) { return !UpdateWindow(h); }},
    {"RedrawWindow", [](HWND h) { return !RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); }},
};

TEST_F(WindowBadInputTest, DeadHandlesFailWithInvalidWindowHandle) {
  HWND destroyed = make("destroyed", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 20, 20);
  ASSERT_TRUE(DestroyWindow(destroyed));
  HWND never = reinterpret_cast<HWND>(std::uintptr_t(0x7FFF1234));
  for (HWND dead : {destroyed, never})
    for (const DeadHandleCase& c : deadHandleCases) {
      SCOPED_TRACE(c.call);
      SetLastError(0);
      EXPECT_TRUE(c.fails(dead));
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    }
}

// Another thread's window: its state changes only on its own thread. (Win32 would send the
// change over to that thread; here the caller is refused and uses PostMessage instead.)
TEST_F(WindowBadInputTest, AnotherThreadsWindowIsNotMovedOrShown) {
  HWND popup = make("popup", WS_POPUP, nullptr, 10, 10, 50, 50);
  Log::get().clear();
  BOOL moved = TRUE, shown = TRUE;
  DWORD movedError = 0, shownError = 0;
  std::thread other([&] {
    SetLastError(0);
    moved = SetWindowPos(popup, nullptr, 0, 0, 5, 5, SWP_NOZORDER);
    movedError = GetLastError();
    SetLastError(0);
    shown = ShowWindow(popup, SW_SHOW);
    shownError = GetLastError();
  });
  other.join();
  EXPECT_FALSE(moved);
  EXPECT_EQ(movedError, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(shown);
  EXPECT_EQ(shownError, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(IsWindowVisible(popup));
  RECT r;
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.right - r.left, 50);
  expectSequence("nothing reaches the window", {});
}

// Unknown SetWindowPos flags and ShowWindow commands are refused before anything is sent.
TEST_F(WindowBadInputTest, UnknownFlagsAndCommandsAreRefused) {
  HWND popup = make("popup", WS_POPUP, nullptr, 10, 10, 50, 50);
  Log::get().clear();
  for (UINT flags : {0x0800u, 0x1000u, 0x8000u, 0x10000u, 0x80000000u, SWP_SHOWWINDOW | 0x8000u}) {
    SCOPED_TRACE(flags);
    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(popup, nullptr, 0, 0, 5, 5, flags));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  for (int command : {-1, 12, 100, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(command);
    SetLastError(0);
    EXPECT_FALSE(ShowWindow(popup, command));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  expectSequence("nothing reaches the window", {});
  EXPECT_FALSE(IsWindowVisible(popup));
  // The documented flags still pass, the rarely used ones included.
  EXPECT_TRUE(SetWindowPos(popup, nullptr, 0, 0, 5, 5,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER |
                               SWP_DEFERERASE | SWP_ASYNCWINDOWPOS));
}

// A window destroyed by its own procedure in the middle of a call: the call returns, nothing
// after the destruction reaches it, and the handle is dead.
struct DestroyedInsideCase {
  const char* name;
  UINT destroyIn;  // the message whose handler destroys the window
  DWORD style;
  std::function<void(HWND)> call;
};

const DestroyedInsideCase destroyedInsideCases[] = {
    {"SetWindowPos, in WM_WINDOWPOSCHANGING", WM_WINDOWPOSCHANGING, WS_POPUP | WS_VISIBLE,
     [](HWND h) { SetWindowPos(h, HWND_TOP, 5, 5, 80, 80, 0); }},
    {"SetWindowPos, in WM_NCCALCSIZE", WM_NCCALCSIZE, WS_POPUP | WS_VISIBLE,
     [](HWND h) { SetWindowPos(h, nullptr, 5, 5, 80, 80, SWP_NOZORDER); }},
    {"SetWindowPos, in WM_GETMINMAXINFO", WM_GETMINMAXINFO, WS_POPUP | WS_THICKFRAME | WS_VISIBLE,
     [](HWND h) { SetWindowPos(h, nullptr, 5, 5, 80, 80, SWP_NOZORDER); }},
    {"SetWindowPos, in WM_WINDOWPOSCHANGED", WM_WINDOWPOSCHANGED, WS_POPUP | WS_VISIBLE,
     [](HWND h) { SetWindowPos(h, nullptr, 5, 5, 80, 80, SWP_NOZORDER); }},
    {"ShowWindow, in WM_SHOWWINDOW", WM_SHOWWINDOW, WS_OVERLAPPEDWINDOW,
     [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }},
    {"ShowWindow, in WM_ACTIVATE", WM_ACTIVATE, WS_OVERLAPPEDWINDOW, [](HWND h) { ShowWindow(h, SW_SHOW); }},
    {"ShowWindow, in WM_SIZE", WM_SIZE, WS_OVERLAPPEDWINDOW, [](HWND h) { ShowWindow(h, SW_SHOW); }},
    {"minimise, in WM_ACTIVATE", WM_ACTIVATE, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
     [](HWND h) {
       SetActiveWindow(h);
       ShowWindow(h, SW_MINIMIZE);
     }},
    {"maximise, in WM_GETMINMAXINFO", WM_GETMINMAXINFO, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
     [](HWND h) { ShowWindow(h, SW_SHOWMAXIMIZED); }},
    {"hide, in WM_WINDOWPOSCHANGED", WM_WINDOWPOSCHANGED, WS_POPUP | WS_VISIBLE,
     [](HWND h) { ShowWindow(h, SW_HIDE); }},
};

TEST_F(WindowBadInputTest, AWindowDestroyedInsideACallEndsIt) {
  for (const DestroyedInsideCase& c : destroyedInsideCases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = make("w", c.style, nullptr, 10, 10, 60, 60);
    ASSERT_TRUE(hwnd);
    bool destroying = false;
    bool heardAfter = false;
    Log::get().react = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (h != hwnd)
        return std::nullopt;
      if (destroying && m != WM_DESTROY && m != WM_NCDESTROY && !IsWindow(h))
        heardAfter = true;
      if (m == c.destroyIn && !destroying) {
        destroying = true;
        DestroyWindow(h);
        return 0;
      }
      return std::nullopt;
    };
    c.call(hwnd);
    Log::get().react = nullptr;
    EXPECT_TRUE(destroying) << "the handler never ran";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(heardAfter);
    // The thread keeps working: a new window can be made, shown and activated.
    HWND next = make("next", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 10, 10);
    EXPECT_TRUE(SetWindowPos(next, HWND_TOP, 1, 1, 12, 12, 0));
    EXPECT_EQ(GetActiveWindow(), next);
    DestroyWindow(next);
  }
}

}  // namespace
