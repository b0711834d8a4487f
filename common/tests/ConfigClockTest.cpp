// The configuration object's server clock: synchronisation by server reads only, the tick
// arithmetic, the time-zone conversions and reads that lack the clock.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/Time.h"
#include "common/convert/TimeConvertors.h"
#include "common/convert/text/TimeText.h"
#include "common/types/Config.h"

using type_testing::fieldId;

namespace {

// Checks how the configuration object keeps the server's time between reads and converts it to the
// server's local time. A read that carries the clock stores its seconds and milliseconds together
// with the current tick; getServerTime then adds the ticks elapsed since. The tests replace the
// tick source with this variable, so they move time forward by adding milliseconds to it. The zone
// tests set the offset history directly and convert in both directions.
uint32_t fakeTicks = 0;

class ConfigClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    fakeTicks = 50000;
    setTickSource([] { return fakeTicks; });
  }
  // The tick source is global; leaving the fake in place would freeze time for later tests.
  void TearDown() override { setTickSource(nullptr); }

  // Builds a message with both clock fields, since a read that lacks one of them leaves the clock
  // alone.
  ob::message clock(uint32_t seconds, uint32_t mseconds) {
    ob::message msg;
    msg.set<ob::U32>(fieldId(config.get(), "currentSeconds"), seconds);
    msg.set<ob::U32>(fieldId(config.get(), "currentMSeconds"), mseconds);
    return msg;
  }

  ref_ptr<Config> config = new Config;
};

TEST_F(ConfigClockTest, ServerTimeMovesWithTheTicksSinceTheRead) {
  config->readFields(clock(1000000, 999), field::maskRead);
  EXPECT_TRUE(config->clockSynchronised());
  EXPECT_EQ(config->syncTick, 50000u);
  EXPECT_EQ(config->getServerTime(), 1000000u);
  // The milliseconds count too: 999 + 1 completes a second, and 60000 more ticks make 61 seconds
  // in all.
  fakeTicks += 1;
  EXPECT_EQ(config->getServerTime(), 1000001u);
  fakeTicks += 60000;
  EXPECT_EQ(config->getServerTime(), 1000061u);
}

TEST_F(ConfigClockTest, TickWrapIsUnsignedArithmetic) {
  fakeTicks = 0xFFFFFF00u;
  config->readFields(clock(5000, 0), field::maskComputed);
  // The tick ends at 1000, numerically below the start, but the unsigned difference is 256 + 1000
  // = 1256 ms, one whole second.
  fakeTicks += 0x100 + 1000;  // wraps past zero
  EXPECT_EQ(config->getServerTime(), 5001u);
}

TEST_F(ConfigClockTest, OnlyReadsWithTheComputedBitSynchronise) {
  config->readFields(clock(7000, 0), field::maskRead);
  fakeTicks += 5000;
  // A command or an export reads with mask 5: neither the clock fields nor the sync tick move.
  config->readFields(clock(9000, 0), field::maskWrite);
  EXPECT_EQ(config->syncTick, 50000u);
  EXPECT_EQ(config->currentSeconds, 7000u);
  EXPECT_EQ(config->getServerTime(), 7005u);
  config->readFields(clock(9000, 0), field::maskComputed);
  EXPECT_EQ(config->syncTick, 55000u);
  EXPECT_EQ(config->getServerTime(), 9000u);
}

TEST_F(ConfigClockTest, AReadWithoutTheClockKeepsIt) {
  ob::message noClock;
  noClock.set<ob::U32>(fieldId(config.get(), "probeInterval"), 45);
  config->readFields(noClock, field::maskRead);
  EXPECT_FALSE(config->clockSynchronised());
  // Without a synchronised clock the local time is returned, so it is bracketed by two readings of
  // that.
  uint32_t before = getTimeSec();
  uint32_t t = config->getServerTime();
  EXPECT_GE(t, before);
  EXPECT_LE(t, getTimeSec());

  config->readFields(clock(20000, 500), field::maskRead);
  fakeTicks += 3000;
  ob::message half;
  // Half a clock is ignored as a whole: the seconds stay 20000 and are not replaced by 1.
  half.set<ob::U32>(fieldId(config.get(), "currentSeconds"), 1);
  config->readFields(half, field::maskRead);
  EXPECT_EQ(config->currentSeconds, 20000u);
  EXPECT_EQ(config->syncTick, 50000u);
  // 20000.5 seconds plus 3000 ticks is 20003.5, cut to whole seconds.
  EXPECT_EQ(config->getServerTime(), 20003u);
  EXPECT_EQ(config->probeInterval, 45u);
}

struct ZoneCase {
  char const* what;
  // A flat list of pairs, each a start time in UTC followed by the offset in seconds from then on.
  vector<uint32_t> history;
  bool toLocal;  // else fromServerLocalTime
  uint32_t in, out;
};

// Large enough that the offsets and differences below can be subtracted without going under zero.
constexpr uint32_t T = 1700000000;

TEST_F(ConfigClockTest, TimeZoneTable) {
  // Back from local, an offset counts only if the result is not before its own start. T + 3000
  // less 7200 falls before T, so the earlier offset applies and gives T + 3000 - 3600 = T - 600.
  // Negative offsets are stored wrapped and come out right through unsigned addition.
  vector<ZoneCase> const cases = {
      {"no history", {}, true, 12345, 12345},
      {"no history", {}, false, 12345, 12345},
      {"one pair: none starts before, the first applies", {1000, 3600}, true, 1000, 4600},
      {"one pair: after its start", {1000, 3600}, true, 1001, 4601},
      {"one pair: back from local", {1000, 3600}, false, 4601, 1001},
      {"one pair: local at the start's local time", {T, 3600}, false, T + 3600, T},
      {"two pairs: in the later", {0, 3600, 5000, 7200}, true, 6000, 13200},
      {"two pairs: in the earlier", {0, 3600, 5000, 7200}, true, 4000, 7600},
      {"two pairs: back from the later", {0, 3600, 5000, 7200}, false, 13200, 6000},
      {"two pairs: back into the earlier", {T - 100000, 3600, T, 7200}, false, T + 3000, T - 600},
      {"negative offset", {T - 100, uint32_t(-3600)}, true, T, T - 3600},
      {"negative offset, back", {T - 100, uint32_t(-3600)}, false, T - 3600, T},
      {"an unpaired last element is no pair", {1000, 3600, 99}, true, 1001, 4601},
      {"a lone element is no pair", {1000}, true, 1001, 1001},
  };
  for (ZoneCase const& c : cases) {
    config->timeZoneHistory = c.history;
    uint32_t got = c.toLocal ? config->toServerLocalTime(c.in) : config->fromServerLocalTime(c.in);
    EXPECT_EQ(got, c.out) << c.what;
  }
}

TEST_F(ConfigClockTest, LocalServerTimeAddsTheLastOffset) {
  config->readFields(clock(100000, 0), field::maskRead);
  EXPECT_EQ(config->getServerLocalTime(), 100000u);
  config->timeZoneHistory = {0, 3600, 5000, 7200};
  // The newest pair applies: 100000 + 7200.
  EXPECT_EQ(config->getServerLocalTime(), 107200u);
}

TEST_F(ConfigClockTest, ServesTheConvertorsAsServerSettings) {
  config->readFields(clock(86400 + 3600, 0), field::maskRead);
  config->timeZoneHistory = {0, 7200};
  // The convertors see the configuration through this interface only, so the calls are made
  // through it as well.
  ref_ptr<IServerSettings> settings = config.get();
  EXPECT_EQ(settings->getServerTime(), 90000u);
  EXPECT_EQ(settings->toServerLocalTime(90000), 97200u);
  EXPECT_TRUE(settings->resolveMacManufacturer());
  config->resolveMACAddressManufacturer = false;
  EXPECT_FALSE(settings->resolveMacManufacturer());
  // The server date convertor shows a UTC time on the server's wall clock.
  ref_ptr<IConvertor> date = newServerDateConvertor(settings.get(), true);
  uint32_t t = 86400;
  EXPECT_EQ(date->toString(&t), formatDateTime(86400 + 7200, 0));
}

}  // namespace
