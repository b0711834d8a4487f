// Timers under a virtual clock: firing times, re-arming without catching up, timers that keep
// running inside a nested loop, the tick counts and their wrap, and timers that die with
// their window.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/queue/Queue.h"

using trace::Log;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
    clock_.emplace(1000000);  // 1 s after start
    window_ = trace::create("w", u"trace", WS_POPUP, nullptr);
    Log::get().clear();
  }
  void TearDown() override {
    DestroyWindow(window_);
    clock_.reset();
    Log::get().reset();
  }
  // Ids of the WM_TIMER messages dispatched by one pump.
  std::vector<UINT_PTR> pumpTimers() {
    std::vector<UINT_PTR> fired;
    Log::get().clear();
    platform::pumpUntilIdle();
    for (const trace::Seen& s : Log::get().seen())
      if (s.message == WM_TIMER)
        fired.push_back(s.wParam);
    Log::get().clear();
    return fired;
  }
  std::optional<platform::ScopedVirtualClock> clock_;
  HWND window_ = nullptr;
};

TEST_F(TimerTest, TimersFireWhenTheirTimeComesAndNotBefore) {
  ASSERT_EQ(SetTimer(window_, 1, 0, nullptr), 1u);
  ASSERT_EQ(SetTimer(window_, 100, 100, nullptr), 100u);
  ASSERT_EQ(SetTimer(window_, 1000, 1000, nullptr), 1000u);
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM id, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_TIMER && id == 1)
      KillTimer(hwnd, 1);  // a one-shot, as a timer manager uses it
    return std::nullopt;
  };
  struct Step {
    unsigned advanceMs;
    std::vector<UINT_PTR> fired;
  };
  const Step steps[] = {
      {0, {1}},      // 0 ms: at the next turn of the loop
      {99, {}},      //
      {1, {100}},    // 100 ms
      {100, {100}},  // 200 ms
      {750, {100}},  // 950 ms: one message however late (no catching up)
      {50, {1000}},  // 1000 ms (the 100 ms timer was re-armed at 950 for 1050)
      {50, {100}},   // 1050 ms
  };
  std::uint64_t elapsed = 0;
  for (const Step& s : steps) {
    (*clock_)->advanceMs(s.advanceMs);
    elapsed += s.advanceMs;
    EXPECT_EQ(pumpTimers(), s.fired) << "at " << elapsed << " ms";
  }
}

TEST_F(TimerTest, TimersDueTogetherFireInCreationOrder) {
  SetTimer(window_, 7, 10, nullptr);
  SetTimer(window_, 3, 10, nullptr);
  SetTimer(window_, 5, 10, nullptr);
  (*clock_)->advanceMs(10);
  EXPECT_EQ(pumpTimers(), (std::vector<UINT_PTR>{7, 3, 5}));
}

TEST_F(TimerTest, SettingAgainRearmsAndKillingStops) {
  SetTimer(window_, 1, 100, nullptr);
  (*clock_)->advanceMs(80);
  SetTimer(window_, 1, 100, nullptr);  // due at 180 now
  (*clock_)->advanceMs(80);
  EXPECT_TRUE(pumpTimers().empty());
  (*clock_)->advanceMs(20);
  EXPECT_EQ(pumpTimers(), (std::vector<UINT_PTR>{1}));
  EXPECT_TRUE(KillTimer(window_, 1));
  EXPECT_FALSE(KillTimer(window_, 1));
  (*clock_)->advanceMs(1000);
  EXPECT_TRUE(pumpTimers().empty());
}

TEST_F(TimerTest, TimersKeepFiringInsideANestedLoop) {
  SetTimer(window_, 1, 10, nullptr);
  SetTimer(window_, 2, 100, nullptr);
  int nestedFires = 0;
  bool nested = false;
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM id, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_TIMER)
      return std::nullopt;
    if (id == 1 && !nested) {
      nested = true;
      KillTimer(hwnd, 1);
      // A modal loop, as a popup menu runs: it advances time and dispatches.
      for (int i = 0; i < 5; ++i) {
        (*clock_)->advanceMs(100);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
          DispatchMessageW(&msg);
      }
      nested = false;
    } else if (id == 2 && nested) {
      ++nestedFires;
    }
    return 0;
  };
  (*clock_)->advanceMs(10);
  platform::pumpUntilIdle();
  EXPECT_EQ(nestedFires, 5);
}

TEST_F(TimerTest, GetMessageWaitsForTheClockToMove) {
  SetTimer(window_, 9, 500, nullptr);
  std::thread mover([&] { (*clock_)->advanceMs(500); });
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 9u);
  mover.join();
}

TEST_F(TimerTest, ThreadTimersCallTheirProcedure) {
  static int calls = 0;
  calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  (*clock_)->advanceMs(20);
  platform::pumpUntilIdle();
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
}

TEST_F(TimerTest, TimersOfADestroyedWindowAreGone) {
  HWND other = trace::create("other", u"trace", WS_POPUP, nullptr);
  SetTimer(other, 1, 10, nullptr);
  DestroyWindow(other);
  (*clock_)->advanceMs(10);
  EXPECT_TRUE(pumpTimers().empty());
}

TEST_F(TimerTest, TickCountsFollowTheClockAndWrap) {
  (*clock_)->setUs(std::uint64_t(0xFFFFFFF0u) * 1000);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  (*clock_)->advanceMs(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
  LARGE_INTEGER c, f;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  EXPECT_EQ(f.QuadPart, 1000000);
  EXPECT_EQ(c.QuadPart, LONGLONG(0x100000010ull * 1000));
  Sleep(200);  // a sleep moves virtual time
  EXPECT_EQ(GetTickCount(), 0x10u + 200);
}

TEST_F(TimerTest, AFilteredGetMessageSleepsWhileAnotherWindowsTimerIsDue) {
  HWND other = trace::create("other", u"trace", WS_POPUP, nullptr);
  SetTimer(window_, 1, 10, nullptr);
  (*clock_)->advanceMs(20);  // due, but not for the window we ask about
  std::thread poster([&] {
    // Time for a busy loop to show; the count below does not depend on it otherwise.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageW(other, WM_USER, 0, 0);
  });
  platform::ThreadQueue& q = platform::currentQueue();
  unsigned long before = q.waits;
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, other, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_USER);
  poster.join();
  // One wait for the post, perhaps one more for a wake left by the clock.
  EXPECT_LE(q.waits - before, 3u);
  // A range without WM_TIMER ignores due timers as well.
  std::thread poster2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageW(window_, WM_USER + 1, 0, 0);
  });
  before = q.waits;
  ASSERT_GT(GetMessageW(&msg, nullptr, WM_USER, WM_USER + 1), 0);
  EXPECT_EQ(msg.message, WM_USER + 1u);
  poster2.join();
  EXPECT_LE(q.waits - before, 3u);
  EXPECT_EQ(pumpTimers(), (std::vector<UINT_PTR>{1}));
  DestroyWindow(other);
}

// On the real clock a repeating 0 ms timer is due again right after each dispatch.
TEST(IdlePumpTest, ReturnsUnderARepeatingZeroTimerOnTheRealClock) {
  static int fired = 0;
  fired = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
    // Bounds a pump that never ends, so the fault shows as a count, not a hang.
    if (++fired >= 1000)
      KillTimer(nullptr, timer);
  });
  ASSERT_NE(id, 0u);
  Sleep(1);
  platform::pumpUntilIdle();
  EXPECT_EQ(fired, 1);
  platform::pumpUntilIdle();
  EXPECT_LE(fired, 2);
  KillTimer(nullptr, id);
}

}  // namespace
