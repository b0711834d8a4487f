// The nested loop run inside a handler: timers, posted messages and typed keys (made into
// WM_CHAR) keep coming while it runs, and it ends on its condition, on WM_QUIT (which the outer
// loop then still sees) and on its owner's destruction; its filter takes messages first.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

constexpr UINT startLoop = WM_APP + 1;
constexpr UINT ping = WM_APP + 2;
constexpr UINT destroyOwner = WM_APP + 3;
constexpr UINT quitNow = WM_APP + 4;

struct LoopRun {
  std::vector<UINT> seen;  // messages the window heard while the loop ran
  std::function<void(HWND)> start;
  std::function<bool(MSG&)> filter;
  bool running = false;
  bool returned = false;
  platform::NestedLoopEnd end{};
} run;

bool seen(UINT message) {
  for (UINT m : run.seen)
    if (m == message)
      return true;
  return false;
}

LRESULT CALLBACK loopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (run.running && (message == WM_TIMER || message == WM_CHAR || message == ping))
    run.seen.push_back(message);
  switch (message) {
    case startLoop: {
      run.running = true;
      run.start(hwnd);
      platform::NestedLoop loop;
      loop.owner = hwnd;
      loop.done = [] { return seen(WM_TIMER) && seen(WM_CHAR) && seen(ping); };
      loop.filter = run.filter;
      run.end = platform::runNestedLoop(loop);
      run.running = false;
      run.returned = true;
      return 0;
    }
    case destroyOwner:
      DestroyWindow(reinterpret_cast<HWND>(lParam));
      return 0;
    case quitNow:
      PostQuitMessage(7);
      return 0;
    case WM_TIMER:
      KillTimer(hwnd, wParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

class NestedLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = loopProc;
      wc.lpszClassName = u"nested loop";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    run = LoopRun{};
  }
  HWND make() {
    HWND w = CreateWindowExW(0, u"nested loop", u"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    made_.push_back(w);
    return w;
  }
  void TearDown() override {
    for (HWND w : made_)
      if (IsWindow(w))
        DestroyWindow(w);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  std::vector<HWND> made_;
};

// Everything the program's own loop delivers: a 0 ms timer, a posted message and a typed key.
void feedEverything(HWND hwnd) {
  SetTimer(hwnd, 1, 0, nullptr);
  PostMessageW(hwnd, ping, 0, 0);
  SetFocus(hwnd);
  platform::headless::pressKey('A');
}

TEST_F(NestedLoopTest, EndsOnItsConditionWithTimersPostsAndTranslatedKeysRunning) {
  HWND w = make();
  run.start = feedEverything;
  PostMessageW(w, startLoop, 0, 0);
  platform::pumpUntilIdle();
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.end, platform::NestedLoopEnd::Done);
  EXPECT_TRUE(seen(WM_TIMER));
  EXPECT_TRUE(seen(WM_CHAR));
  EXPECT_TRUE(seen(ping));
}

TEST_F(NestedLoopTest, EndsOnQuitAndOnItsOwnersDestructionAndLetsItsFilterTakeMessages) {
  struct Case {
    const char* name;
    std::function<void(HWND owner, HWND other)> start;
    bool filterTakesPing;
    platform::NestedLoopEnd end;
    bool quitLeft;  // the outer loop still sees WM_QUIT 7
  };
  const Case cases[] = {
      {"quit", [](HWND owner, HWND) { PostMessageW(owner, quitNow, 0, 0); }, false,
       platform::NestedLoopEnd::Quit, true},
      {"owner destroyed by another window's handler",
       [](HWND owner, HWND other) { PostMessageW(other, destroyOwner, 0, reinterpret_cast<LPARAM>(owner)); },
       false, platform::NestedLoopEnd::OwnerGone, false},
      {"filter", [](HWND owner, HWND) { feedEverything(owner); }, true, platform::NestedLoopEnd::Done, false},
  };
  for (const Case& c : cases) {
    run = LoopRun{};
    HWND owner = make();
    HWND other = make();
    run.start = [&](HWND h) { c.start(h, other); };
    int filtered = 0;
    if (c.filterTakesPing) {
      // A menu's filter: it eats the ping and answers for it by posting a second one that the
      // window hears, so the loop still ends on its condition.
      run.filter = [&](MSG& m) {
        if (m.message != ping || m.wParam != 0)
          return false;
        ++filtered;
        PostMessageW(m.hwnd, ping, 1, 0);
        return true;
      };
    }
    PostMessageW(owner, startLoop, 0, 0);
    MSG m{};
    while (!run.returned && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ASSERT_NE(m.message, UINT(WM_QUIT)) << c.name << ": the loop let WM_QUIT through";
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    ASSERT_TRUE(run.returned) << c.name;
    EXPECT_EQ(run.end, c.end) << c.name;
    if (c.filterTakesPing) {
      EXPECT_EQ(filtered, 1) << c.name;
    }
    bool quit = PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT;
    EXPECT_EQ(quit, c.quitLeft) << c.name;
    if (quit) {
      EXPECT_EQ(m.wParam, 7u) << c.name;
    }
  }
}

}  // namespace
