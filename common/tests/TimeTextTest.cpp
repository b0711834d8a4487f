// Time texts: the documented interval and date examples, malformed inputs, and dates against
// Python's time.strftime and calendar.timegm in UTC.
#include <gtest/gtest.h>

#include <random>

#include "PythonReference.h"
#include "TextValues.h"
#include "common/convert/text/TimeText.h"

namespace {

using testing_text::str;

// Checks the formatting and parsing of intervals and dates, first against tables of exact results
// and then against Python. Parsers are given a variable with a known value, which shows that a
// refused text leaves it unchanged. The comparison with Python draws random times and dates, sends
// them as one batch of requests and matches the answers by position.
TEST(TimeText, Intervals) {
  // Each value is divided by its units per second: 15 in tenths is 1.5 seconds, and 101 in
  // hundredths keeps the zero in ".01". Exactly one day is still written "24:00:00"; the day part
  // starts above 86400.
  struct Case {
    uint32_t value, units;
    char const* text;
  } const cases[] = {
      {86400, 1, "24:00:00"},       {86460, 1, "1d 00:01:00"},
      {90061, 1, "1d 01:01:01"},    {15, 10, "00:00:01.5"},
      {1234, 1000, "00:00:01.234"}, {0, 0, "00:00:00"},
      {172800, 1, "2d 00:00:00"},   {101, 100, "00:00:01.01"},
      {3, 4, "00:00:00.0.750000"},  {0xFFFFFFFF, 1, "49710d 06:28:15"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(str(formatTimeInterval(c.value, c.units)), c.text) << c.value;
  EXPECT_EQ(str(formatSignedTimeInterval(-61, 1)), "-00:01:01");
  // The magnitude 2147483648 does not fit a signed 32-bit integer, so plain negation would
  // overflow. It is 24855 days and 11648 seconds.
  EXPECT_EQ(str(formatSignedTimeInterval(INT32_MIN, 1)), "-24855d 03:14:08");
}

TEST(TimeText, ParsesIntervalsAndRefusesTheRest) {
  // The result is seconds times units, so five seconds in tenths gives 50. Hours may pass 23 but
  // minutes and seconds stop at 59, and fractions are refused although the formatter writes them.
  // Overflow is refused too: 429496730 times 10 is 4294967300, five above the largest value.
  struct Case {
    char const* text;
    uint32_t units;
    bool ok;
    uint32_t value;
  } const cases[] = {
      {"90", 1, true, 90},
      {"1:30", 1, false, 0},
      {"1:60:00", 1, false, 0},
      {"25:00:00", 1, true, 90000},
      {"2d 01:00:00", 1, true, 176400},
      {"2d 30", 1, true, 172830},
      {"2d ", 1, true, 172800},
      {"x:00:00", 1, false, 0},
      {"00:00:05", 10, true, 50},
      {"00:00:01.5", 10, false, 0},
      {"", 1, true, 0},
      {"1:2:3:4", 1, false, 0},
      {"xd 5", 1, false, 0},
      {"d 5", 1, false, 0},
      {"1:00:60", 1, false, 0},
      {"49710d 06:28:15", 1, true, 0xFFFFFFFF},
      {"49710d 06:28:16", 1, false, 0},
      {"4294967295:00:00", 1, false, 0},
      {"429496730", 10, false, 0},
      {"5", 0, true, 5},
  };
  for (auto const& c : cases) {
    uint32_t v = 12345;
    EXPECT_EQ(parseTimeInterval(c.text, c.units, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345u) << c.text;
  }
}

TEST(TimeText, DateExamples) {
  // The accepted range is that of 32 unsigned bits, from 1/1/1970 00:00:00 to 2/7/2106 06:28:15;
  // one second later is refused.
  struct Case {
    char const* text;
    bool ok;
    uint32_t time;
  } const cases[] = {
      {"12/31/2020 23:59:59", true, 1609459199},
      {"3/1/2024 00:00:00", true, 1709251200},
      {"12/31/2020", false, 0},
      {"", false, 0},
      {"13/1/2020 00:00:00", false, 0},
      {"0/1/2020 00:00:00", false, 0},
      {"1/1/1969 00:00:00", false, 0},
      {"1/1/2107 00:00:00", false, 0},
      {"2/7/2106 06:28:15", true, 0xFFFFFFFF},
      {"2/7/2106 06:28:16", false, 0},
      {"1/1/1970 00:00:00", true, 0},
      // The form formatDateTime writes, which copies carry to a paste.
      {"Dec/20/1981 01:05:31", true, 377658331},
      {"Jan/01/1970 00:00:00", true, 0},
      {"Feb/29/2024 00:00:01", true, 1709164801},
      {"Dez/20/1981 01:05:31", false, 0},
      {"Dec/20 01:05:31", false, 0},
      {"Dec/20/1981", false, 0},
      {"December/20/1981 01:05:31", false, 0},
  };
  for (auto const& c : cases) {
    uint32_t t = 7;
    EXPECT_EQ(parseDateTime(string(c.text), t), c.ok) << c.text;
    EXPECT_EQ(t, c.ok ? c.time : 7u) << c.text;
  }
  // The second argument is the reference time that decides how much is written. The same day
  // leaves the time alone, an earlier day in the same year adds month and day, and another year
  // gives the full form, even when it is only one second away.
  EXPECT_EQ(str(formatDateTime(1609459199, 0)), "Dec/31/2020 23:59:59");
  EXPECT_EQ(str(formatDateTime(1609459199, 1609459000)), "23:59:59");
  EXPECT_EQ(str(formatDateTime(1609459199, 1609286400)), "Dec/31 23:59:59");
  EXPECT_EQ(str(formatDateTime(1609459199, 1609459200)), "Dec/31/2020 23:59:59");
  EXPECT_EQ(str(formatAge(90061)), "1d 01:01:01");
  EXPECT_EQ(str(formatAge(86399)), "23:59:59");
  EXPECT_EQ(str(formatAge(0)), "00:00:00");
}

TEST(TimeText, DatesAgreeWithPython) {
  // A fixed seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937 rng(1970);
  std::vector<std::pair<uint32_t, uint32_t>> times;
  for (int i = 0; i < 300; ++i) {
    uint32_t t = rng();
    uint32_t ref = 0;
    // The cases aim at the forms of the output: reference 0, one less than a day away, one up to
    // about 231 days away, which can cross a year, and an unrelated one.
    switch (i % 4) {
      case 1:
        ref = t + std::uniform_int_distribution<int>(-80000, 80000)(rng);
        break;
      case 2:
        ref = t + std::uniform_int_distribution<int>(-20000000, 20000000)(rng);
        break;
      case 3:
        ref = rng();
        break;
    }
    times.push_back({t, ref});
  }
  std::vector<std::string> requests;
  for (auto const& t : times)
    requests.push_back("strftime " + std::to_string(t.first) + " " + std::to_string(t.second));
  std::vector<std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned, unsigned>> dates;
  // Days stop at 28 so that each month has them, and years at 2105 because 2106 is only partly
  // representable.
  for (int i = 0; i < 300; ++i) {
    dates.emplace_back(std::uniform_int_distribution<unsigned>(1, 12)(rng),
                       std::uniform_int_distribution<unsigned>(1, 28)(rng),
                       std::uniform_int_distribution<unsigned>(1970, 2105)(rng),
                       std::uniform_int_distribution<unsigned>(0, 23)(rng),
                       std::uniform_int_distribution<unsigned>(0, 59)(rng),
                       std::uniform_int_distribution<unsigned>(0, 59)(rng));
  }
  // Leap days, which the random dates leave out, and a date late in 2100, a year without one.
  dates.emplace_back(2, 29, 2000, 12, 0, 0);
  dates.emplace_back(2, 29, 2024, 0, 0, 1);
  dates.emplace_back(12, 31, 2100, 23, 59, 59);
  for (auto const& d : dates) {
    auto [mo, day, y, h, mi, s] = d;
    requests.push_back("timegm " + std::to_string(mo) + " " + std::to_string(day) + " " + std::to_string(y) +
                       " " + std::to_string(h) + " " + std::to_string(mi) + " " + std::to_string(s));
  }
  std::vector<std::string> answers = askPython(requests);
  // The loops below index the answers by request, times first and dates after them, so a short
  // reply must end the test here.
  ASSERT_EQ(answers.size(), requests.size()) << "python3 did not answer";
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(str(formatDateTime(times[i].first, times[i].second)), answers[i]) << requests[i];
    // The full form reads back to the same time.
    uint32_t back = 0;
    if (times[i].second == 0) {
      EXPECT_TRUE(parseDateTime(string(answers[i].c_str()), back) && back == times[i].first) << answers[i];
    }
  }
  for (size_t i = 0; i < dates.size(); ++i) {
    auto [mo, day, y, h, mi, s] = dates[i];
    char text[64];
    // Numbers are written without leading zeros, so the parser must also take a form such as
    // "3/1/2024 0:0:0".
    std::snprintf(text, sizeof text, "%u/%u/%u %u:%u:%u", mo, day, y, h, mi, s);
    uint32_t t = 0;
    ASSERT_TRUE(parseDateTime(string(text), t)) << text;
    EXPECT_EQ(std::to_string(t), answers[times.size() + i]) << text;
  }
}

}  // namespace
