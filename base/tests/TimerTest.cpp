// Timers under the virtual clock: order of equal due ticks, 0 ms, cancelling inside a callback,
// the wrap of the tick counter, the far-future warning, and the delayed notifier.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "base/DelayedNotifier.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "base/TimerManager.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void start(uint64_t ms) {
    clock_.emplace(ms * 1000);
    context_.emplace();
  }
  void SetUp() override { start(1000); }
  void TearDown() override {
    context_.reset();
    clock_.reset();
  }
  void advance(uint32_t ms) {
    (*clock_)->advanceMs(ms);
    platform::pumpUntilIdle();
  }
  ref_ptr<Timer> make(uint32_t ms, char name) {
    return new Timer(ms, [this, name] { log += name; });
  }

  std::optional<platform::ScopedVirtualClock> clock_;
  std::optional<BaseContext> context_;
  std::string log;
};

TEST_F(TimerTest, EqualDueTicksFireInCreationOrder) {
  ref_ptr<Timer> c = make(20, 'C'), a = make(10, 'A'), b = make(10, 'B'), d = make(10, 'D');
  advance(9);
  EXPECT_EQ(log, "");
  advance(1);
  EXPECT_EQ(log, "ABD");
  advance(10);
  EXPECT_EQ(log, "ABDC");
  EXPECT_EQ(base->timerManager->size(), 0u);
}

// Timers due no earlier than the last queued one go in at the end, the others by a search; a
// queued timer added again moves. Either way equal ticks keep the order they were queued in.
TEST_F(TimerTest, OrderHoldsForTimersQueuedAtTheEndAndInside) {
  ref_ptr<Timer> a = make(10, 'A'), b = make(20, 'B'), c = make(20, 'C'), d = make(15, 'D'),
                 e = make(20, 'E');
  base->timerManager->add(30, a.get());  // the first moves behind the last
  base->timerManager->add(20, c.get());  // a middle one moves behind its equals
  base->timerManager->add(30, e.get());  // the last but one moves to the end, behind a
  ref_ptr<Timer> f = make(30, 'F');
  EXPECT_EQ(base->timerManager->size(), 6u);
  advance(20);
  EXPECT_EQ(log, "DBC");
  advance(10);
  EXPECT_EQ(log, "DBCAEF");
  EXPECT_EQ(base->timerManager->size(), 0u);
}

TEST_F(TimerTest, ZeroMsFiresOnTheNextPassNotInTheConstructor) {
  ref_ptr<Timer> t = make(0, 'Z');
  EXPECT_EQ(log, "");
  EXPECT_TRUE(t->queued());
  platform::pumpUntilIdle();
  EXPECT_EQ(log, "Z");
  EXPECT_FALSE(t->queued());
}

TEST_F(TimerTest, CancelledTimersNeverCall) {
  // S drops C, and the last reference to itself: both are safe inside the callback.
  ref_ptr<Timer> self, c;
  self = new Timer(10, [&] {
    log += 'S';
    c = nullptr;
    self = nullptr;
    log += 's';
  });
  ref_ptr<Timer> a = make(10, 'A'), b = make(10, 'B');
  c = make(10, 'C');
  b = nullptr;
  a = nullptr;
  advance(10);
  EXPECT_EQ(log, "Ss");
  // The native timer may fire once more and find nothing.
  advance(100);
  EXPECT_EQ(log, "Ss");
}

TEST_F(TimerTest, QueuedTimerOutlivesItsManager) {
  ref_ptr<Timer> t = make(10, 'T');
  context_.reset();  // the manager detaches its queue
  EXPECT_FALSE(t->queued());
  t = nullptr;
  context_.emplace();
  ref_ptr<Timer> u = make(10, 'U');
  advance(10);
  EXPECT_EQ(log, "U");
}

TEST_F(TimerTest, CallbackMakesTimersAndZeroMsOnesFireInTheSamePass) {
  ref_ptr<Timer> later, now;
  ref_ptr<Timer> a = new Timer(5, [&] {
    log += 'A';
    now = make(0, 'N');
    later = make(5, 'L');
  });
  advance(5);
  EXPECT_EQ(log, "AN");
  advance(5);
  EXPECT_EQ(log, "ANL");
}

TEST_F(TimerTest, TimersFireInALoopThatACallbackRuns) {
  ref_ptr<Timer> inner, b;
  ref_ptr<Timer> a = new Timer(5, [&] {
    log += 'A';
    inner = make(0, 'I');
    // A loop of its own, as a popup menu shown from a timer runs one.
    platform::pumpUntilIdle();
    log += '|';
  });
  b = make(5, 'B');
  advance(5);
  EXPECT_EQ(log, "ABI|");
  advance(10);
  EXPECT_EQ(log, "ABI|");
}

TEST_F(TimerTest, OrderHoldsAcrossTheWrapOfTheTickCounter) {
  TearDown();
  start(0xFFFFFFE0u);                       // 32 ms before the wrap
  ref_ptr<Timer> early = make(0x10, 'E');   // due 0xFFFFFFF0
  ref_ptr<Timer> late = make(0x30, 'L');    // due 0x00000010
  ref_ptr<Timer> middle = make(0x1F, 'M');  // due 0xFFFFFFFF
  EXPECT_EQ(late->due(), 0x10u);
  advance(0x10);
  EXPECT_EQ(log, "E");
  advance(0xF);
  EXPECT_EQ(log, "EM");
  advance(0x10);
  EXPECT_EQ(log, "EM");
  advance(1);
  EXPECT_EQ(log, "EML");
}

// After 2^32 ms without a firing, the 32-bit tick of a new timer lies just past the last fired
// tick: ordering by 32-bit ticks from there took the later timer first and fired the earlier one
// late. Due times are 64-bit, so the order stays the order of time.
TEST_F(TimerTest, OrderHoldsAfterFiftyDaysWithoutAFiring) {
  ref_ptr<Timer> first = make(10, 'F');
  advance(10);
  EXPECT_EQ(log, "F");
  advance(0xFFFFFFFFu - 500);  // the tick is now 500 ms before where the last timer fired
  ref_ptr<Timer> soon = make(100, 'S');
  ref_ptr<Timer> later = make(2000, 'L');
  advance(100);
  EXPECT_EQ(log, "FS");
  advance(1900);
  EXPECT_EQ(log, "FSL");
}

// A delay of 2^31 ms or more waits its time instead of counting as due at once.
TEST_F(TimerTest, DelaysPastHalfTheTickRangeWait) {
  stdout_capture::begin();
  ref_ptr<Timer> far = make(0x90000000u, 'F');
  stdout_capture::end();
  advance(1);
  EXPECT_EQ(log, "");
  advance(0x7FFFFFFFu);
  EXPECT_EQ(log, "");
  advance(0x90000000u - 0x80000000u);
  EXPECT_EQ(log, "F");
}

TEST_F(TimerTest, FarFutureIsLoggedAndQueued) {
  stdout_capture::begin();
  ref_ptr<Timer> t = make(2000000001u, 'F');
  std::string out = stdout_capture::end();
  // Output other tests left in cout's buffer may come first.
  EXPECT_NE(out.find("TIMER: adding timer very far in future 2000000001\n"), std::string::npos) << out;
  EXPECT_TRUE(t->queued());
}

TEST_F(TimerTest, EmptyPassSetsNoNativeTimer) {
  base->timerManager->onTimer(nullptr);
  EXPECT_FALSE(base->timerManager->nativeTimerSet());
  ref_ptr<Timer> t = make(50, 'T');
  EXPECT_TRUE(base->timerManager->nativeTimerSet());
  t = nullptr;
  advance(50);
  EXPECT_FALSE(base->timerManager->nativeTimerSet());
}

struct Counter {
  void onEvent(IEvent*) { ++calls; }
  int calls = 0;
};

TEST_F(TimerTest, DelayedNotifierGivesOneFiringPerBurst) {
  ref_ptr<Dependee> target(new Dependee);
  ref_ptr<DelayedNotifier> notifier(createDelayedNotifier(target, 5000));
  notifier->onEvent(nullptr);
  EXPECT_FALSE(notifier->pending());  // nobody listens: no timer

  Counter counter;
  ref_ptr<Subscription> s(subscribe(target, makeListener(&counter, &Counter::onEvent)));
  for (int i = 0; i < 10; ++i) {
    notifier->onEvent(nullptr);
    advance(100);
  }
  EXPECT_EQ(counter.calls, 0);
  advance(3999);
  EXPECT_EQ(counter.calls, 0);
  advance(1);  // 5000 ms after the first event
  EXPECT_EQ(counter.calls, 1);
  advance(10000);
  EXPECT_EQ(counter.calls, 1);
  notifier->onEvent(nullptr);
  advance(5000);
  EXPECT_EQ(counter.calls, 2);
}

}  // namespace
