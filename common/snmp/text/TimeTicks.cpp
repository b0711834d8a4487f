// The TimeTicks text form and its reader.
#include "common/snmp/text/TimeTicks.h"

#include <cstdio>

// Converts between a count of hundredths of a second and clock text. Formatting splits the count
// by division and remainder. Parsing moves a cursor over the text, trying the form with days first
// and then the plain clock from the start again, and sums in 64 bits until the final range check.
string formatTimeTicks(uint32_t t) {
  char buffer[40];
  int n = 0;
  // Below one day n stays 0, so the clock starts the buffer; 9000000 gives "1d 01:00:00.00".
  if (t > 8639999)
    n = std::snprintf(buffer, sizeof buffer, "%ud ", t / 8640000);
  std::snprintf(buffer + n, sizeof buffer - unsigned(n), "%02u:%02u:%02u.%02u", (t / 360000) % 24,
                (t / 6000) % 60, (t / 100) % 60, t % 100);
  return string(buffer);
}

namespace {

class Reader {
 public:
  Reader(char const* p, char const* end) : p_(p), end_(end) {}
  // Blanks, then 1 to maxDigits digits; no sign (a negative number would wrap to a huge one).
  bool number(unsigned maxDigits, uint64_t& out) {
    while (p_ < end_ && (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')))
      ++p_;
    unsigned digits = 0;
    out = 0;
    // Digits beyond maxDigits stay unread, so "123:" fails at the ':' after a two-digit field.
    while (p_ < end_ && digits < maxDigits && *p_ >= '0' && *p_ <= '9') {
      out = out * 10 + uint64_t(*p_++ - '0');
      ++digits;
    }
    return digits > 0;
  }
  bool literal(char c) {
    if (p_ == end_ || *p_ != c)
      return false;
    ++p_;
    return true;
  }
  void blanks() {
    while (p_ < end_ && (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')))
      ++p_;
  }

 private:
  char const* p_;
  char const* end_;
};

// hh:mm:ss.cc, two digits at most each.
bool readClock(Reader& r, uint64_t& total) {
  uint64_t h, m, s, c;
  if (!r.number(2, h) || !r.literal(':') || !r.number(2, m) || !r.literal(':') || !r.number(2, s) ||
      !r.literal('.') || !r.number(2, c))
    return false;
  total = h * 360000 + m * 6000 + s * 100 + c;
  return true;
}

}  // namespace

bool parseTimeTicks(string const& text, uint32_t& ticks) {
  ticks = 0;
  char const* begin = text.data();
  char const* end = begin + text.size();
  uint64_t total = 0;
  Reader withDays(begin, end);
  uint64_t days = 0;
  uint64_t clock = 0;
  // Eleven digits of days times 8640000 still fit 64 bits.
  if (withDays.number(11, days) && withDays.literal('d') && (withDays.blanks(), readClock(withDays, clock))) {
    total = days * 8640000 + clock;
  } else {
    // The failed attempt has moved its cursor, so a new reader is needed.
    Reader plain(begin, end);
    if (!readClock(plain, total))
      return false;
  }
  // The largest text accepted is "497d 02:27:52.95".
  if (total > 0xFFFFFFFFu)
    return false;
  ticks = uint32_t(total);
  return true;
}
