// Value texts of the charts: metric numbers, calendar alignment of time steps, and time texts on
// the server's wall clock, against Python's own formatting of the same cases.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/convert/ServerSettings.h"
#include "drawing/ValueText.h"

namespace {

TEST(FormatSI, ThreeDigitsWithThePrefixOfTheRoundedValue) {
  struct Case {
    double value;
    char const* text;
  } const cases[] = {
      {0, "0"},          {-0.0, "0"},         {0.0005, "0.5 m"},
      {0.25, "250 m"},   {0.9996, "1"},       {1, "1"},
      {42, "42"},        {999.4, "999"},      {999.7, "1 K"},
      {-1500, "-1.5 K"}, {1234567, "1.23 M"}, {999999, "1 M"},
      {2.5e9, "2.5 G"},  {2e12, "2 T"},       {5e15, "5E+03 T"},
      {0.001, "1 m"},    {1e-7, "0.0001 m"},  {-0.0005, "-0.5 m"},
  };
  for (Case const& c : cases)
    EXPECT_STREQ(formatSI(c.value).c_str(), c.text) << c.value;
}

// 2024-03-10 13:47:29 UTC is 1710078449; 2024 is a leap year.
TEST(AlignDownTime, BoundariesStrictlyBeforeTheTime) {
  struct Case {
    uint32_t step;
    uint32_t t;
    uint32_t expected;
  } const cases[] = {
      {1, 1710078449, 1710078448},               // strictly before
      {5, 1710078449, 1710078445},               // :29 -> :25
      {60, 1710078449, 1710078420},              // 13:47:00
      {60, 1710078420, 1710078360},              // a boundary itself goes back one step
      {900, 1710078449, 1710078300},             // 13:45
      {3600, 1710078449, 1710075600},            // 13:00
      {10800, 1710078449, 1710072000},           // three hours: 12:00
      {86400, 1710078449, 1710028800},           // midnight of the day
      {172800, 1710078449, 1710028800 - 86400},  // two days: one day before that midnight
      {2419200, 1710078449, 1709251200},         // 2024-03-01
      {4838400, 1710078449, 1709251200},         // two months: March is month 2 -> 2024-03-01
      {7257600, 1710078449, 1704067200},         // three months: month 0 -> 2024-01-01
      {29030400, 1710078449, 1704067200},        // a year: 2024-01-01
      {58060800, 1710078449, 1672531200},        // two years: back one more: 2023-01-01
  };
  for (Case const& c : cases)
    EXPECT_EQ(alignDownTime(c.step, c.t), c.expected) << c.step << " " << c.t;
}

class FixedClock final : public RefCountedAs<IServerSettings> {
 public:
  FixedClock(uint32_t now, int32_t offset) : now_(now), offset_(offset) {}
  uint32_t getServerTime() const override { return now_; }
  uint32_t getServerLocalTime() const override { return now_ + offset_; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc + offset_; }
  uint32_t fromServerLocalTime(uint32_t local) const override { return local - offset_; }
  bool resolveMacManufacturer() const override { return false; }

 private:
  uint32_t now_;
  int32_t offset_;
};

TEST(FormatTime, PatternByPrecisionAndNearnessOnTheServerClock) {
  // The server is two hours ahead of UTC; its "now" is 2024-03-10 15:47:29.
  ref_ptr<FixedClock> clock = new FixedClock(1710078449, 7200);
  uint32_t today = 1710078449 - 3600;           // 14:47:29 local
  uint32_t otherDay = 1710078449 - 86400 * 40;  // 2024-01-30 15:47:29 local
  uint32_t otherYear = 1710078449 - 86400 * 400;
  struct Case {
    uint32_t time;
    uint32_t precision;
    char const* text;
  } const cases[] = {
      {today, 0, "14:47:29"},
      {otherDay, 30, "Jan/30 15:47:29"},
      {otherYear, 59, "2023/Feb/04 15:47:29"},
      {today, 60, "14:47"},
      {otherDay, 3600, "Jan/30 15:47"},
      {otherYear, 86399, "2023/Feb/04 15:47"},
      {today, 86400, "Mar/10"},
      {otherDay, 604800, "Jan/30"},
      {otherYear, 2419199, "2023/Feb/04"},
      {today, 2419200, "Mar"},
      {otherYear, 29030399, "2023/Feb"},
      {today, 29030400, "2024"},
      {otherYear, 145152000, "2023"},
  };
  // Month names stay the C locale's whatever the program's locale says.
  std::setlocale(LC_ALL, "C.UTF-8");
  for (Case const& c : cases)
    EXPECT_STREQ(formatTime(c.time, c.precision, clock.get()).c_str(), c.text)
        << c.time << " " << c.precision;
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(formatTime(today, 0, static_cast<IServerSettings const*>(nullptr)).empty());
}

}  // namespace
