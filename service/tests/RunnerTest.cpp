// ob::ThinRunner and ob::Runner: timer order on the 1/100-s clock and across its wrap, the delay
// limit, poll time limits, deferred calls, watches and timers changed from inside callbacks, the
// signal pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "service/Runner.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t fakeClock() {
  return fakeTicks;
}

class ThinRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    fakeTicks = 0xFFFFFF00u;
    runner.setClock(&fakeClock);
  }
  ob::ThinRunner runner;
  std::string fired;
};

TEST_F(ThinRunnerTest, TimersFireInDueOrderAcrossTheWrap) {
  // Due times on both sides of the 32-bit wrap of the tick count.
  ob::TimerPtr a = runner.addTimer(0x180, [this] { fired += 'a'; });  // due 0x80 after the wrap
  ob::TimerPtr b = runner.addTimer(0x10, [this] { fired += 'b'; });   // due 0xFFFFFF10
  ob::TimerPtr c = runner.addTimer(0x300, [this] { fired += 'c'; });  // due 0x200
  ob::TimerPtr d = runner.addTimer(0xF0, [this] { fired += 'd'; });   // due 0xFFFFFFF0
  struct Step {
    uint32_t ticks;
    char const* expect;
  } const steps[] = {
      {0xFFFFFF0Fu, ""}, {0xFFFFFF10u, "b"}, {0xFFFFFFFFu, "bd"},
      {0x7Fu, "bd"},     {0x80u, "bda"},     {0x400u, "bdac"},
  };
  for (Step const& s : steps) {
    fakeTicks = s.ticks;
    runner.runOnce(false);
    EXPECT_EQ(fired, s.expect) << std::hex << s.ticks;
  }
  EXPECT_FALSE(a.active());
  EXPECT_EQ(runner.timerCount(), 0u);
}

TEST_F(ThinRunnerTest, ZeroDelayTimerAddedWhileTimersRunStartsAfterTheBatch) {
  ob::TimerPtr later;
  ob::TimerPtr first = runner.addTimer(0, [&] {
    fired += '1';
    later = runner.addTimer(0, [&] { fired += '3'; });
  });
  ob::TimerPtr second = runner.addTimer(0, [&] { fired += '2'; });
  runner.runOnce(false);
  EXPECT_EQ(fired, "12");
  runner.runOnce(false);
  EXPECT_EQ(fired, "123");
}

TEST_F(ThinRunnerTest, DelayLimitWarnsOnlyAboveTheWindow) {
  struct Case {
    uint32_t delay;
    bool warns;
  } const cases[] = {{0xFFFFFFFFu, true}, {0xFFFA81C1u, true}, {0xFFFA81C0u, false}, {1000u, false}};
  for (Case const& c : cases) {
    testing::internal::CaptureStderr();
    ob::TimerPtr t = runner.addTimer(c.delay, [] {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("WARNING: limiting timer timeout to 4294607296cs") != std::string::npos, c.warns)
        << c.delay << ": " << err;
    // Limited or not, the timer is due inside the window.
    uint64_t due = runner.now() + (c.warns ? ob::MAX_TIMER_DELAY : c.delay);
    EXPECT_EQ(runner.pollTimeout(due), 0);
    EXPECT_EQ(runner.pollTimeout(due - 1), 10);
  }
}

TEST_F(ThinRunnerTest, PollWaitsAtMostTenSecondsATurn) {
  EXPECT_EQ(runner.pollTimeout(runner.now()), -1);
  ob::TimerPtr t = runner.addTimer(3000, [] {});  // 30 s
  EXPECT_EQ(runner.pollTimeout(runner.now()), 10000);
  EXPECT_EQ(runner.pollTimeout(runner.now() + 2950), 500);
  EXPECT_EQ(runner.pollTimeout(runner.now() + 3000), 0);
  EXPECT_EQ(runner.pollTimeout(runner.now() + 5000), 0);
  t.reset();
  EXPECT_EQ(runner.pollTimeout(runner.now()), -1);
}

TEST_F(ThinRunnerTest, DeferredCallsRunInOrderWithTheirOwnAdditions) {
  runner.addDeferred([&] {
    fired += 'a';
    runner.addDeferred([&] { fired += 'c'; });
  });
  runner.addDeferred([&] { fired += 'b'; });
  runner.runOnce(false);
  EXPECT_EQ(fired, "abc");
  runner.runOnce(false);
  EXPECT_EQ(fired, "abc");
}

TEST_F(ThinRunnerTest, NextTurnTimerStartsItsDelayAtTheNextTurn) {
  ob::TimerPtr t = runner.addTimerNextTurn(10, [&] { fired += 'n'; });
  fakeTicks += 100;  // time passing before the turn does not count
  runner.runOnce(false);
  EXPECT_EQ(fired, "");
  fakeTicks += 10;
  runner.runOnce(false);
  EXPECT_EQ(fired, "n");
}

TEST_F(ThinRunnerTest, CancelledAndDroppedTimersNeverFire) {
  ob::TimerPtr kept = runner.addTimer(5, [&] { fired += 'k'; });
  ob::TimerPtr cancelled = runner.addTimer(5, [&] { fired += 'x'; });
  (void)runner.addTimer(5, [&] { fired += 'd'; });  // the handle is dropped at once
  ob::TimerPtr waiting = runner.addTimerNextTurn(0, [&] { fired += 'w'; });
  cancelled.reset();
  waiting.reset();
  ob::TimerPtr moved = std::move(kept);
  EXPECT_FALSE(kept.active());
  EXPECT_TRUE(moved.active());
  fakeTicks += 5;
  runner.runOnce(false);
  runner.runOnce(false);
  EXPECT_EQ(fired, "k");
}

TEST_F(ThinRunnerTest, CallbacksMayCancelTimersAndRemoveWatches) {
  int pairs[3][2];
  for (auto& p : pairs)
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
  ob::TimerPtr victim = runner.addTimer(1, [&] { fired += 'v'; });
  ob::TimerPtr self;
  self = runner.addTimer(0, [&] {
    fired += 's';
    self.reset();    // already fired: a no-op
    victim.reset();  // the other due timer of this batch
  });
  // Each watch removes itself and the others; whichever runs first, no other callback may run.
  int calls = 0;
  for (auto& p : pairs) {
    runner.addSocket(p[0], POLLIN, [&](int, int) {
      ++calls;
      for (auto& q : pairs)
        (void)runner.removeSocket(q[0]);
    });
    ASSERT_EQ(write(p[1], "x", 1), 1);
  }
  fakeTicks += 1;
  runner.runOnce(false);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(runner.socketCount(), 0u);
  for (auto& p : pairs) {
    close(p[0]);
    close(p[1]);
  }
}

TEST_F(ThinRunnerTest, WatchesReportEventsAndRefuseDuplicates) {
  int p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
  int seen = 0;
  runner.addSocket(p[0], POLLIN, [&](int fd, int events) {
    EXPECT_EQ(fd, p[0]);
    seen = events;
  });
  testing::internal::CaptureStderr();
  runner.addSocket(p[0], POLLOUT, [&](int, int) { ADD_FAILURE() << "duplicate watch called"; });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: could not add socket fd=" + std::to_string(p[0]) + " becouse of dup"),
            std::string::npos)
      << err;
  runner.runOnce(false);
  EXPECT_EQ(seen, 0);
  ASSERT_TRUE(runner.setSocketEvents(p[0], POLLOUT));
  runner.runOnce(false);
  EXPECT_EQ(seen, POLLOUT);
  EXPECT_TRUE(runner.removeSocket(p[0]));
  EXPECT_FALSE(runner.removeSocket(p[0]));
  EXPECT_FALSE(runner.setSocketEvents(p[0], POLLIN));
  close(p[0]);
  close(p[1]);
}

TEST_F(ThinRunnerTest, StopEndsRunAndCleanupLetsHandlesGo) {
  ob::TimerPtr t = runner.addTimer(0, [&] { runner.stop(); });
  ob::TimerPtr pending = runner.addTimer(500, [] {});
  runner.run();
  EXPECT_FALSE(runner.runOnce(false));
  runner.cleanup();
  EXPECT_FALSE(pending.active());
}

// A callback may free everything the loop holds (a shutdown path): the calls that were due in
// the turn end without touching what went, and calls added afterwards still run.
TEST_F(ThinRunnerTest, CleanupFromInsideACallbackLeavesTheTurnSound) {
  std::string ran;
  runner.addDeferred([&] {
    runner.cleanup();
    ran += 'a';
    runner.addDeferred([&] { ran += 'c'; });
  });
  runner.addDeferred([&] { ran += 'b'; });  // dropped by the cleanup before its turn
  runner.runOnce(false);
  runner.runOnce(false);
  EXPECT_EQ(ran, "ac");

  int p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
  // The watch's own callback goes with the cleanup while it runs: its captures must outlive it.
  std::string const captured(64, 'x');
  std::string seen;
  runner.addSocket(p[0], POLLIN, [&, captured](int, int) {
    runner.cleanup();
    seen = captured;
  });
  ASSERT_EQ(write(p[1], "x", 1), 1);
  runner.runOnce(false);
  EXPECT_EQ(seen, captured);
  EXPECT_EQ(runner.socketCount(), 0u);
  close(p[0]);
  close(p[1]);
}

TEST(Runner, SignalsShareOnePipeClosedWithTheLast) {
  ob::Runner runner;
  std::string got;
  ASSERT_TRUE(runner.catchSignal(SIGTERM, [&](int s) { got.append("T").append(std::to_string(s)); }));
  int pipeFd = runner.signalPipeRead();
  ASSERT_GE(pipeFd, 0);
  ASSERT_TRUE(runner.catchSignal(SIGHUP, [&](int s) { got.append("H").append(std::to_string(s)); }));
  EXPECT_EQ(runner.signalPipeRead(), pipeFd);
  EXPECT_EQ(runner.caughtCount(), 2);
  raise(SIGHUP);
  raise(SIGTERM);
  runner.runOnce(false);
  std::string const hup = std::to_string(SIGHUP), term = std::to_string(SIGTERM);
  EXPECT_EQ(got, "H" + hup + "T" + term);
  ASSERT_TRUE(runner.releaseSignal(SIGTERM));
  EXPECT_EQ(runner.signalPipeRead(), pipeFd);
  ASSERT_TRUE(runner.releaseSignal(SIGHUP));
  EXPECT_EQ(runner.signalPipeRead(), -1);
  EXPECT_EQ(runner.caughtCount(), 0);
  EXPECT_EQ(runner.socketCount(), 0u);
}

TEST(Runner, ModesRestoreTheSavedActionAndRefuseLargeNumbers) {
  ob::Runner runner;
  struct sigaction before {};
  sigaction(SIGUSR1, nullptr, &before);
  ASSERT_TRUE(runner.setSignalMode(SIGUSR1, ob::SIGNAL_IGNORE));
  struct sigaction now {};
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_TRUE(runner.setSignalMode(SIGUSR1, ob::SIGNAL_DEFAULT));
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
  EXPECT_FALSE(runner.setSignalMode(65, ob::SIGNAL_IGNORE));
  EXPECT_FALSE(runner.catchSignal(65, [](int) {}));
}

// Cleanup gives back every signal the runner changed, whatever way it was changed: a signal caught
// without a callback (or whose callback was dropped without restoring) kept the pipe handler after
// the pipe was closed, and was swallowed from then on. A callback never installed changes nothing.
void markerHandler(int) {}

TEST(Runner, CleanupRestoresEverySignalTheRunnerChanged) {
  struct Case {
    char const* what;
    int signal;
    void (*change)(ob::Runner&, int);
  } const cases[] = {
      {"caught with a callback", SIGUSR1,
       [](ob::Runner& r, int s) { ASSERT_TRUE(r.catchSignal(s, [](int) {})); }},
      {"caught without a callback", SIGTERM,
       [](ob::Runner& r, int s) { ASSERT_TRUE(r.setSignalMode(s, ob::SIGNAL_CAUGHT)); }},
      {"callback dropped, mode kept", SIGHUP,
       [](ob::Runner& r, int s) {
         ASSERT_TRUE(r.catchSignal(s, [](int) {}));
         ASSERT_TRUE(r.releaseSignal(s, false));
       }},
      {"ignored", SIGWINCH, [](ob::Runner& r, int s) { ASSERT_TRUE(r.setSignalMode(s, ob::SIGNAL_IGNORE)); }},
      {"ignored with a callback", SIGALRM,
       [](ob::Runner& r, int s) {
         ASSERT_TRUE(r.catchSignal(s, [](int) {}));
         ASSERT_TRUE(r.setSignalMode(s, ob::SIGNAL_IGNORE));
       }},
      {"callback not installed", SIGURG,
       [](ob::Runner& r, int s) {
         ASSERT_TRUE(r.catchSignal(
             s, [](int) {}, false));
       }},
  };
  struct sigaction marker {};
  marker.sa_handler = &markerHandler;
  sigemptyset(&marker.sa_mask);
  std::vector<struct sigaction> original(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    ASSERT_EQ(sigaction(cases[i].signal, &marker, &original[i]), 0);
  {
    ob::Runner runner;
    for (auto const& c : cases) {
      SCOPED_TRACE(c.what);
      c.change(runner, c.signal);
    }
    runner.cleanup();
    EXPECT_EQ(runner.caughtCount(), 0);
    EXPECT_EQ(runner.signalPipeRead(), -1);
    for (auto const& c : cases) {
      struct sigaction now {};
      ASSERT_EQ(sigaction(c.signal, nullptr, &now), 0);
      EXPECT_EQ(now.sa_handler, &markerHandler) << c.what;
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i)
    sigaction(cases[i].signal, &original[i], nullptr);
}

TEST(RunnerDeathTest, SecondRunnerEndsTheProcess) {
  EXPECT_EXIT(
      {
        ob::Runner first;
        ob::Runner second;
      },
      testing::ExitedWithCode(1), "ERROR: created more than two runners");
}

}  // namespace
