// Time texts; UTC only, through gmtime_r and strftime in the C locale.
#include "common/convert/text/TimeText.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "common/convert/text/NumberRead.h"

namespace {

template <class... A>
void appendPrinted(string& out, char const* format, A... args) {
  // As snprintf reports the full length wanted, the append is limited to the 63 characters stored;
  // an error appends nothing.
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n > 0)
    out.append(buffer, unsigned(n) < sizeof buffer ? unsigned(n) : unsigned(sizeof buffer - 1));
}

// strtoul base 10 that must read the whole (non-empty) text.
bool readWholeDecimal(string_view text, uint64_t& value) {
  NumberRead r = readUnsigned(text, 10);
  if (text.empty() || r.end != text.size())
    return false;
  value = r.value;
  return true;
}

}  // namespace

// Splits off the fraction first, then breaks the whole seconds into days and a time of day.
// 9000615 in hundredths is 90006 seconds and 15, shown as "1d 01:00:06.15".
string formatTimeInterval(uint32_t value, uint32_t unitsPerSecond) {
  uint32_t fraction = 0;
  uint32_t seconds = value;
  if (unitsPerSecond >= 2) {
    fraction = value % unitsPerSecond;
    seconds = value / unitsPerSecond;
  }
  uint32_t s = seconds % 60;
  uint32_t m = seconds / 60 % 60;
  uint32_t h = seconds / 3600 % 24;
  uint32_t d = seconds / 86400;
  // The fraction takes no part in this test, so 864005 tenths show as "24:00:00.5". Two full days
  // keep the day form, "2d 00:00:00".
  if (d == 1 && h == 0 && m == 0 && s == 0) {
    d = 0;
    h = 24;
  }
  string out;
  if (d)
    appendPrinted(out, "%ud ", d);
  appendPrinted(out, "%2.2d:%2.2d:%2.2d", int(h), int(m), int(s));
  // A zero fraction is left out altogether. For 10, 100 and 1000 the padding keeps the place
  // value, so 5 hundredths give ".05".
  if (fraction) {
    if (unitsPerSecond == 10)
      appendPrinted(out, ".%1.1d", int(fraction));
    else if (unitsPerSecond == 100)
      appendPrinted(out, ".%2.2d", int(fraction));
    else if (unitsPerSecond == 1000)
      appendPrinted(out, ".%3.3d", int(fraction));
    else {
      out.push_back('.');
      appendPrinted(out, "%f", double(fraction) / double(unitsPerSecond));
    }
  }
  return out;
}

string formatSignedTimeInterval(int32_t value, uint32_t unitsPerSecond) {
  if (value >= 0)
    return formatTimeInterval(uint32_t(value), unitsPerSecond);
  string out("-");
  // Negating after the cast to unsigned also works for INT32_MIN, whose magnitude 2147483648 does
  // not fit an int32_t.
  out.append(formatTimeInterval(0u - uint32_t(value), unitsPerSecond));
  return out;
}

bool parseTimeInterval(string_view text, uint32_t unitsPerSecond, uint32_t& value) {
  uint64_t days = 0;
  string_view time = text;
  // Looks for the first "d" followed by a blank; i + 1 < size keeps the look-ahead inside the text
  // and skips the loop for an empty one. "2d " leaves an empty time and means two days, but "2d"
  // without the blank is no day part and fails later as a number.
  for (unsigned i = 0; i + 1 < text.size(); ++i) {
    if (text.data()[i] == 'd' && text.data()[i + 1] == ' ') {
      if (!readWholeDecimal(string_view(text.data(), i), days))
        return false;
      time = string_view(text.data() + i + 2, text.size() - i - 2);
      break;
    }
  }
  uint64_t seconds = 0;
  unsigned colon1 = 0;
  while (colon1 < time.size() && time.data()[colon1] != ':')
    ++colon1;
  // Without a colon the rest is a plain count of seconds, and an empty rest counts as 0, so the
  // empty text gives 0.
  if (colon1 == time.size()) {
    if (!time.empty() && !readWholeDecimal(time, seconds))
      return false;
  } else {
    unsigned colon2 = colon1 + 1;
    while (colon2 < time.size() && time.data()[colon2] != ':')
      ++colon2;
    // A single colon is refused: "5:30" is not taken as either hours or minutes.
    if (colon2 == time.size())
      return false;
    uint64_t h = 0, m = 0, s = 0;
    if (!readWholeDecimal(string_view(time.data(), colon1), h) ||
        !readWholeDecimal(string_view(time.data() + colon1 + 1, colon2 - colon1 - 1), m) ||
        !readWholeDecimal(string_view(time.data() + colon2 + 1, time.size() - colon2 - 1), s) || m > 59 ||
        s > 59)
      return false;
    // Hours are not limited to 23 even after a day part: "1d 30:00:00" is 86400 + 108000 = 194400
    // seconds.
    seconds = (h * 60 + m) * 60 + s;
  }
  uint64_t total = days * 86400 + seconds;
  total *= unitsPerSecond ? unitsPerSecond : 1;
  if (total > UINT32_MAX)
    return false;
  value = uint32_t(total);
  return true;
}

string formatDateTime(uint32_t time, uint32_t reference) {
  time_t t = time_t(time);
  struct tm tm;
  if (!gmtime_r(&t, &tm))
    return string();
  char const* format = "%b/%d/%Y %H:%M:%S";
  if (reference) {
    time_t r = time_t(reference);
    struct tm ref;
    // Month and day are compared only once the years agree, so the same date in another year still
    // gets the full form.
    if (gmtime_r(&r, &ref) && ref.tm_year == tm.tm_year)
      format = ref.tm_mon == tm.tm_mon && ref.tm_mday == tm.tm_mday ? "%H:%M:%S" : "%b/%d %H:%M:%S";
  }
  char buffer[128];
  size_t n = strftime(buffer, sizeof buffer, format, &tm);
  return string(buffer, unsigned(n));
}

bool parseDateTime(string const& text, uint32_t& time) {
  unsigned month, day, year, hour, minute, second;
  // The form formatDateTime writes ("Dec/20/1981 01:05:31") reads back too: copied objects
  // carried their dates in it, and a paste refused every one of them.
  static char const months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  month = 0;
  // The size test makes both text[3] and the scan from offset 4 valid. A letter at the start
  // selects the month-name form; anything else goes to the all-number scan.
  if (text.size() > 4 && text[3] == '/' && std::isalpha(static_cast<unsigned char>(text[0]))) {
    for (unsigned m = 0; m < 12 && !month; ++m) {
      // The comparison is case sensitive, so "dec/..." matches nothing, month stays 0 and the text
      // is refused.
      if (text.compare(0, 3, months[m], 3) == 0)
        month = m + 1;
    }
    if (!month)
      return false;
    if (std::sscanf(text.c_str() + 4, "%u/%u %u:%u:%u", &day, &year, &hour, &minute, &second) != 5)
      return false;
  } else if (std::sscanf(text.c_str(), "%u/%u/%u %u:%u:%u", &month, &day, &year, &hour, &minute, &second) !=
             6) {
    return false;
  }
  if (month < 1 || month > 12)
    return false;
  static int const daysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t y = year;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The table holds the days before each month of a common year, and from March on a leap year
  // adds one. An excess day simply runs on: 2/30/2021 gives 31 + 30 - 1 = 60, which is March 2.
  int64_t yday = daysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + int64_t(day) - 1;
  // Days from 1970 to the first of January of the year, by whole Gregorian cycles.
  auto daysFromCivil = [](int64_t year) {
    // Counts the days of all years before this one, with a leap day every 4 years except centuries
    // not divisible by 400, less the same sum for 1970. So 1970 gives 0 and 1973 gives 1096, as
    // 1972 had 366 days.
    int64_t yy = year - 1;
    return (yy * 365 + yy / 4 - yy / 100 + yy / 400) - (1969 * 365 + 1969 / 4 - 1969 / 100 + 1969 / 400);
  };
  int64_t t =
      (daysFromCivil(y) + yday) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + int64_t(second);
  // The sum is made in signed 64 bits so that dates before 1970 come out negative and are caught
  // here instead of wrapping.
  if (t < 0 || t > int64_t(UINT32_MAX))
    return false;
  time = uint32_t(t);
  return true;
}

string formatAge(uint32_t seconds) {
  string out;
  // Days are split off from 86400 seconds on, and the hours wrap at 24. Unlike formatTimeInterval,
  // exactly one day shows as "1d 00:00:00".
  if (seconds > 86399)
    appendPrinted(out, "%ud ", seconds / 86400);
  appendPrinted(out, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  return out;
}
