// Value texts (ValueText.h).
#include "drawing/ValueText.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/Text.h"
#include "base/Time.h"
#include "common/convert/ServerSettings.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "runtime/Ostream.h"

namespace {

// "%.3G" of the value.
string threeDigits(double value, char const* suffix) {
  char text[64];
  // G drops trailing zeros, so 1.50 prints as 1.5.
  std::snprintf(text, sizeof text, "%.3G%s", value, suffix);
  return string(text);
}

// The value rounded to three significant digits, as "%.3G" would print it.
double roundedToThreeDigits(double value) {
  char text[64];
  // One digit before the point and two after make three significant digits: 999.7 becomes 1.00e+03
  // and reads back as 1000.
  std::snprintf(text, sizeof text, "%.2e", value);
  return std::strtod(text, nullptr);
}

locale_t cLocale() {
  // Month names must not follow whatever locale the program set: the axis texts are fixed.
  static locale_t const c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace

string formatSI(double value) {
  // Zero would otherwise fall into the branch below 1 and print as "0 m".
  if (value == 0)
    return "0";
  // NaN and infinity fail each bound below and would end up with the T suffix.
  if (!std::isfinite(value))
    return threeDigits(value, "");
  string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  // The prefix follows the rounded value: 999.7 printed below 1000 would read "1E+03".
  double r = roundedToThreeDigits(value);
  // Milli is the smallest prefix, so 0.0005 gives "0.5 m" and much smaller values show an exponent
  // before it.
  if (r < 1)
    return sign + threeDigits(value * 1000, " m");
  if (r < 1000)
    return sign + threeDigits(value, "");
  if (r < 1000000)
    return sign + threeDigits(value / 1000, " K");
  if (r < 1e9)
    return sign + threeDigits(value / 1e6, " M");
  if (r < 1e12)
    return sign + threeDigits(value / 1e9, " G");
  return sign + threeDigits(value / 1e12, " T");
}

string formatTime(uint32_t time, uint32_t precision, IServerSettings const* settings) {
  if (!settings)
    return string();
  struct tm now {};
  // The clock value is already server local time; breaking it down as UTC keeps the program's own
  // time zone out of it.
  if (!timeToUtcTm(settings->getServerLocalTime(), now))
    return string();
  uint32_t local = settings->toServerLocalTime(time);
  struct tm at {};
  if (!timeToUtcTm(local, at)) {
    cout << "formatTime: gmtime failed " << time << "->" << local << '\n';
    return string();
  }
  // Year and day are compared on the server's wall clock, so the short forms switch at its
  // midnight.
  bool sameYear = at.tm_year == now.tm_year;
  bool sameDay = sameYear && at.tm_mon == now.tm_mon && at.tm_mday == now.tm_mday;
  char const* pattern;
  // The bounds are steps of the axis table. At precision 300 a time today reads like "14:05" and
  // one from another day of this year like "Mar/07 14:05".
  if (precision < 60)
    pattern = !sameYear ? "%Y/%b/%d %H:%M:%S" : !sameDay ? "%b/%d %H:%M:%S" : "%H:%M:%S";
  else if (precision < 86400)
    pattern = !sameYear ? "%Y/%b/%d %H:%M" : !sameDay ? "%b/%d %H:%M" : "%H:%M";
  else if (precision < 2419200)
    pattern = !sameYear ? "%Y/%b/%d" : "%b/%d";
  else if (precision < 29030400)
    pattern = !sameYear ? "%Y/%b" : "%b";
  else
    pattern = "%Y";
  char text[50];
  size_t n = strftime_l(text, sizeof text, pattern, &at, cLocale());
  return string(text, unsigned(n));
}

string formatTime(uint32_t time, uint32_t precision, Session* session) {
  return formatTime(time, precision,
                    session ? static_cast<IServerSettings const*>(session->getConfig()) : nullptr);
}

uint32_t alignDownTime(uint32_t step, uint32_t t) {
  struct tm tm {};
  // Working on t - 1 makes the result strictly earlier than t: with step 3600, t = 7200 gives
  // 3600. A t of 0 wraps to the largest value, so a caller walking back must check that the result
  // is really earlier.
  if (!timeToUtcTm(t - 1, tm))
    return 0xFFFFFFFF;
  // A unit of 0 means the step is a whole number of the next larger unit, so the field is cleared.
  // Step 900 gives unit 0 for seconds and 15 for minutes, turning 10:52:09 into 10:45:00.
  auto alignDown = [](int& field, uint32_t unit) { field = unit == 0 ? 0 : field - field % int(unit); };
  if (step >= 1)
    alignDown(tm.tm_sec, step % 60);
  if (step >= 60)
    alignDown(tm.tm_min, step / 60 % 60);
  if (step >= 3600)
    alignDown(tm.tm_hour, step / 3600 % 24);
  uint32_t days = step / 86400;
  // The time is already at midnight of the day holding t - 1. Going back days - 1 more puts
  // repeated calls a full step apart, as a t at midnight has lost one day already.
  if (days >= 1 && days <= 27)
    return utcTmToTime(tm) - (days - 1) * 86400;
  if (step >= 2419200) {
    static int const daysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    tm.tm_mday = 1;
    // Months count from 0, so a three-month step takes November (10) to October (9). Year steps
    // give unit 0 and so January.
    alignDown(tm.tm_mon, step / 2419200 % 12);
    int year = tm.tm_year + 1900;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Keeps the day of the year in agreement with the month just changed; from March on, a leap
    // year adds one.
    tm.tm_yday = daysBefore[tm.tm_mon] + (leap && tm.tm_mon > 1 ? 1 : 0);
  }
  if (step >= 29030400) {
    tm.tm_yday = 0;
    tm.tm_mon = 0;
    // As with days, one year is already lost when t is a first of January, so a two-year step
    // takes off only one more.
    tm.tm_year -= int(step / 29030400) - 1;
  }
  return utcTmToTime(tm);
}
