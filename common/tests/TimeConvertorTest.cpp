// Time convertor kinds: intervals, dates, server dates and ages, the age ticking once a second
// under the virtual clock while someone listens and stopping after the last listener has gone.
#include <gtest/gtest.h>

#include <optional>

#include "TextValues.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Time.h"
#include "base/TimerManager.h"
#include "common/convert/TimeConvertors.h"
#include "platform/Clock.h"
#include "platform/Loop.h"

namespace {

using testing_text::str;

// A server two hours ahead of UTC whose clock the test sets.
class FakeServer final : public RefCountedAs<IServerSettings> {
 public:
  uint32_t getServerTime() const override { return now; }
  uint32_t getServerLocalTime() const override { return now + 7200; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc + 7200; }
  // Unsigned arithmetic wraps for local times below 7200, which the check of an unreadable date
  // further down depends on.
  uint32_t fromServerLocalTime(uint32_t local) const override { return local - 7200; }
  bool resolveMacManufacturer() const override { return false; }
  uint32_t now = 1609459199;  // Dec/31/2020 23:59:59 UTC
};

TEST(TimeConvertor, Intervals) {
  // The arguments are minimum, maximum and units per second. The maximum 4294967295 is 49710 days
  // plus 23295 seconds, hence the 06:28:15 in the type name.
  ref_ptr<IConvertor> c = newTimeIntervalConvertor(0, 0xFFFFFFFF, 1);
  EXPECT_EQ(str(c->typeName()), "time interval in range [00:00:00;49710d 06:28:15]");
  uint32_t v = 90061;
  EXPECT_EQ(str(c->toString(&v)), "1d 01:01:01");
  // A text needs hours, minutes and seconds or a plain number of seconds, so "1:30" is refused and
  // the old value stays. "2d 30" is 172800 + 30.
  c->fromString(&v, string("1:30"));
  EXPECT_EQ(v, 90061u);
  c->fromString(&v, string("2d 30"));
  EXPECT_EQ(v, 172830u);
  // Values here are tenths of a second from 10 to 100: five seconds is 50 and fits, eleven seconds
  // is 110 and too large, and 0 is below the minimum.
  ref_ptr<IConvertor> limited = newTimeInterval64Convertor(10, 100, 10);
  EXPECT_TRUE(limited->isValid(string("00:00:05")));
  EXPECT_FALSE(limited->isValid(string("00:00:11")));
  EXPECT_FALSE(limited->isValid(string("0")));
  uint32_t zero = 0;
  EXPECT_FALSE(c->isSet(&zero));
}

TEST(TimeConvertor, DatesAndServerDates) {
  ref_ptr<IConvertor> date = newDateConvertor();
  uint32_t t = 0;
  date->fromString(&t, string("12/31/2020 23:59:59"));
  EXPECT_EQ(t, 1609459199u);
  // The time of day is required, so this text is refused and t keeps what the line before stored.
  date->fromString(&t, string("12/31/2020"));
  EXPECT_EQ(t, 1609459199u);
  EXPECT_EQ(str(date->toString(&t)), "Dec/31/2020 23:59:59");
  EXPECT_FALSE(date->isValid(string("12/31/2020")));

  ref_ptr<FakeServer> server = new FakeServer;
  ref_ptr<IConvertor> relative = newServerDateConvertor(server.get(), false);
  ref_ptr<IConvertor> absolute = newServerDateConvertor(server.get(), true);
  // 23:59:59 UTC is 01:59:59 on the server's next day, which is its today.
  EXPECT_EQ(str(relative->toString(&t)), "01:59:59");
  EXPECT_EQ(str(absolute->toString(&t)), "Jan/01/2021 01:59:59");
  // One day earlier is no longer the server's today, so the relative form adds the date.
  uint32_t earlier = t - 86400;
  EXPECT_EQ(str(relative->toString(&earlier)), "Dec/31/2020 01:59:59");
  // The server date convertor calls this text invalid, yet fromString reads it: local 1609466399
  // less 7200 is t again.
  EXPECT_FALSE(relative->isValid(string("1/1/2021 01:59:59")));
  uint32_t back = 0;
  relative->fromString(&back, string("1/1/2021 01:59:59"));
  EXPECT_EQ(back, t);
  // An unreadable text does not keep the old value here, as it does with the plain date convertor.
  // It counts as local time 0, and taking off the two hours wraps to 4294960096.
  relative->fromString(&back, string("nonsense"));
  EXPECT_EQ(back, uint32_t(0 - 7200));
}

class Counter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

class AgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock has to exist before the context whose timers run under it, and TearDown
    // removes the two in the opposite order.
    clock_.emplace(5000 * 1000);
    context_.emplace();
  }
  void TearDown() override {
    context_.reset();
    clock_.reset();
  }
  // Moves the clock and then runs the loop until nothing is due; advance(0) delivers only what is
  // due already.
  void advance(uint32_t ms) {
    (*clock_)->advanceMs(ms);
    platform::pumpUntilIdle();
  }
  std::optional<platform::ScopedVirtualClock> clock_;
  std::optional<BaseContext> context_;
};

TEST_F(AgeTest, ShowsTheDistanceEitherWay) {
  ref_ptr<FakeServer> server = new FakeServer;
  ref_ptr<IConvertor> age = newAgeConvertor(server.get());
  // This value stands for no time: it shows as an empty text and counts as not set.
  uint32_t none = 0xFFFFFFFF;
  EXPECT_EQ(str(age->toString(&none)), "");
  EXPECT_FALSE(age->isSet(&none));
  uint32_t past = server->now - 90061;
  EXPECT_EQ(str(age->toString(&past)), "1d 01:01:01");
  uint32_t future = server->now + 59;
  EXPECT_EQ(str(age->toString(&future)), "00:00:59");
  EXPECT_EQ(str(age->typeName()), "age");
  EXPECT_FALSE(age->isValid(string("00:00:01")));

  // Without a configuration the local clock is "now".
  ref_ptr<IConvertor> local = newAgeConvertor(nullptr);
  // The second may change between reading the clock and formatting, which would make the age one
  // second longer. The text is compared only when the second stayed the same; otherwise the loop
  // tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t before = getTimeSec();
    uint32_t value = before - 90061;
    std::string text = str(local->toString(&value));
    if (getTimeSec() == before) {
      EXPECT_EQ(text, "1d 01:01:01");
      break;
    }
  }
}

TEST_F(AgeTest, TicksOnceASecondWhileListenedTo) {
  ref_ptr<IConvertor> age = newAgeConvertor(nullptr);
  ref_ptr<Counter> first = new Counter;
  ref_ptr<Counter> second = new Counter;
  EXPECT_EQ(base->timerManager->size(), 0u);
  // Asking for the event starts the timer, even before there is a listener.
  IDependee* changes = age->changeEvent();
  EXPECT_EQ(age->changeEvent(), changes);  // asking again starts nothing more
  EXPECT_EQ(base->timerManager->size(), 1u);
  changes->addListener(first.get());
  changes->addListener(second.get());
  // The first tick is due at once, not after a second, so the counts in the loop start at 1 and
  // end at 6.
  advance(0);
  EXPECT_EQ(first->count, 1);
  for (int i = 0; i < 5; ++i) {
    advance(999);
    EXPECT_EQ(first->count, 1 + i);
    advance(1);
    EXPECT_EQ(first->count, 2 + i);
  }
  changes->removeListener(first.get());
  advance(1000);
  EXPECT_EQ(second->count, 7);
  EXPECT_EQ(first->count, 6);
  changes->removeListener(second.get());
  // One more tick finds nobody listening and stops.
  advance(1000);
  EXPECT_EQ(second->count, 7);
  EXPECT_EQ(base->timerManager->size(), 0u);
  advance(5000);
  EXPECT_EQ(base->timerManager->size(), 0u);
  // Asking again starts again.
  age->changeEvent()->addListener(first.get());
  advance(0);
  EXPECT_EQ(first->count, 7);
  age->changeEvent()->removeListener(first.get());
}

TEST_F(AgeTest, DroppingTheConvertorCancelsItsTimer) {
  ref_ptr<IConvertor> age = newAgeConvertor(nullptr);
  ref_ptr<Counter> counter = new Counter;
  age->changeEvent()->addListener(counter.get());
  advance(0);
  EXPECT_EQ(base->timerManager->size(), 1u);
  age->changeEvent()->removeListener(counter.get());
  // Removing the listener leaves the timer to its next tick. The clock does not move before the
  // check, so it is the release of the convertor that must cancel it.
  age = nullptr;
  EXPECT_EQ(base->timerManager->size(), 0u);
  advance(2000);
  EXPECT_EQ(counter->count, 1);
}

// A listener that drops the last reference to the convertor while it is told.
class Dropper final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { held = nullptr; }
  ref_ptr<IConvertor> held;
};

TEST_F(AgeTest, ListenerMayDropTheConvertorDuringATick) {
  ref_ptr<Dropper> dropper = new Dropper;
  // The listener holds the only reference, so the convertor is destroyed inside its own
  // notification. The tick must not touch it afterwards or leave a timer behind.
  dropper->held = newAgeConvertor(nullptr);
  dropper->held->changeEvent()->addListener(dropper.get());
  advance(0);
  EXPECT_EQ(dropper->held.get(), nullptr);
  EXPECT_EQ(base->timerManager->size(), 0u);
}

}  // namespace
