// Time and ticks: the seconds formula against timegm, and the replaceable tick source.
#include <gtest/gtest.h>

#include <random>

#include "base/Time.h"

namespace {

TEST(UtcTmToTime, AgreesWithTimegmOnRandomDates) {
  std::mt19937 random(20261214);
  std::uniform_int_distribution<uint32_t> seconds(0, 0xFFFFFFFFu);
  for (int i = 0; i < 20000; ++i) {
    // The first two rounds pin the ends of the 32-bit range, which random picks would hardly hit.
    uint32_t t = i == 0 ? 0 : i == 1 ? 0xFFFFFFFFu : seconds(random);
    struct tm tm;
    ASSERT_TRUE(timeToUtcTm(t, tm));
    // timegm may normalise the struct it is given, so it gets a copy.
    struct tm copy = tm;
    EXPECT_EQ(utcTmToTime(tm), uint32_t(timegm(&copy))) << t;
    EXPECT_EQ(utcTmToTime(tm), t);
  }
}

TEST(UtcTmToTime, IgnoresMonthAndDayOfMonth) {
  struct tm tm {};
  tm.tm_year = 70;
  // Day 1 of the year, counted from 0, is 2 January, hence 86400; 30 August would be day 241.
  tm.tm_yday = 1;
  tm.tm_mon = 7;
  tm.tm_mday = 30;
  EXPECT_EQ(utcTmToTime(tm), 86400u);
}

uint32_t fakeTicks = 0;

TEST(Ticks, FollowAReplacedSource) {
  setTickSource([] { return fakeTicks; });
  fakeTicks = 0xFFFFFFFFu;
  EXPECT_EQ(getTickMs(), 0xFFFFFFFFu);
  // The product exceeds 32 bits, so microseconds must be computed in 64.
  EXPECT_EQ(getTickUs(), 0xFFFFFFFFull * 1000u);
  fakeTicks = 5;
  EXPECT_EQ(getTickMs(), 5u);
  setTickSource(nullptr);
  uint32_t a = getTickMs();
  uint32_t b = getTickMs();
  EXPECT_LE(b - a, 1000u);  // monotonic, no wrap between two reads
}

}  // namespace
