// pumpUntilIdle gives up on a window that never lets the queue become idle and says what was
// pending.
#include <gtest/gtest.h>

#include <string>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

// Drives one window class through three ways of never going idle and checks that the pump gives
// up, returning -1 and calling the installed handler once. The test picks the way through the
// window's GWLP_USERDATA, which restlessProc reads on each paint; capture leaves the handler's
// text and call count in the two globals, cleared before each case.
std::string reported;
int reports = 0;
void capture(const std::string& pending) {
  reported = pending;
  ++reports;
}

// WM_APP is 0x8000, so this is 0x8009, the number the first case expects in the report.
constexpr UINT again = WM_APP + 9;

LRESULT CALLBACK restlessProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == again) {
    PostMessageW(hwnd, again, 0, 0);
    return 0;
  }
  if (message == WM_PAINT) {
    if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 2)
      return 0;  // handled, but nothing validated: Win32 asks again at every retrieval
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    // This has to follow BeginPaint, which validates the update region and would otherwise swallow
    // the new invalidation.
    if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 1)
      InvalidateRect(hwnd, nullptr, FALSE);  // an animation that never ends
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(PumpLimit, ARestlessWindowEndsThePumpWithWhatWasPending) {
  platform::headless::install();
  WNDCLASSW wc{};
  wc.lpfnWndProc = restlessProc;
  wc.lpszClassName = u"restless";
  ASSERT_TRUE(RegisterClassW(&wc));
  struct Case {
    const char* name;
    LONG_PTR painting;  // 0: it re-posts a message to itself; 1: invalidates while painting;
                        // 2: its WM_PAINT validates nothing
    const char* pending;
  };
  const Case cases[] = {
      {"re-posting", 0, "message 0x8009 to restless"},
      {"invalidating while painting", 1, "it invalidates itself again while painting"},
      {"never validating", 2, "its WM_PAINT leaves the region invalid"},
  };
  for (const Case& c : cases) {
    HWND w = CreateWindowExW(0, u"restless", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                             nullptr, nullptr);
    // User data is still 0 here, so the creation paint validates normally and the queue settles
    // before capture is installed.
    platform::pumpUntilIdle();
    reported.clear();
    reports = 0;
    platform::PumpLimitHandler outer = platform::setPumpLimitHandler(capture);
    if (c.painting) {
      SetWindowLongPtrW(w, GWLP_USERDATA, c.painting);
      InvalidateRect(w, nullptr, FALSE);
    } else {
      PostMessageW(w, again, 0, 0);
    }
    int dispatched = platform::pumpUntilIdle();
    platform::setPumpLimitHandler(outer);
    EXPECT_EQ(dispatched, -1) << c.name;
    EXPECT_EQ(reports, 1) << c.name;
    EXPECT_NE(reported.find(c.pending), std::string::npos) << c.name << ": " << reported;
    if (c.painting) {
      EXPECT_NE(reported.find("1 windows waiting for WM_PAINT\n    restless"), std::string::npos) << reported;
    }
    SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    // Destroying comes before the drain, since PeekMessageW does not remove a WM_PAINT while its
    // region stays invalid. The drain discards messages undispatched, so a leftover one cannot
    // post itself again.
    DestroyWindow(w);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  UnregisterClassW(u"restless", nullptr);
}

}  // namespace
