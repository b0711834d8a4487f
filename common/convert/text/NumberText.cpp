// Number texts: formatting through small stack buffers, parsing over counted texts.
#include "common/convert/text/NumberText.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/convert/text/NumberRead.h"

namespace {

// Formats into a fixed buffer. snprintf returns the length the whole text would need, not what it
// stored, so the length is cut to the 95 characters that fit; a formatting error gives the empty
// text.
template <class... A>
string printed(char const* format, A... args) {
  char buffer[96];
  int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n < 0)
    return string();
  return string(buffer, unsigned(n) < sizeof buffer ? unsigned(n) : unsigned(sizeof buffer - 1));
}

// What printf's "%.<precision>G" writes, then `suffix`: the library's shortest-digits conversion
// is specified to give printf's text (in lower case) and is several times faster. A table's
// repaint formats every shown rate.
string generalWithSuffix(double x, int precision, char const* suffix) {
  char buffer[96];
  // The number may use only the first 64 bytes, which leaves 32 for the suffix copied in behind
  // it. to_chars writes no NUL, so from here on the end of the text is known only from r.ptr.
  std::to_chars_result r = std::to_chars(buffer, buffer + 64, x, std::chars_format::general, precision);
  if (r.ec != std::errc())
    return string();
  // Upper case turns the exponent "e+09" into "E+09", as %G prints it. This runs before the suffix
  // is added, so "kbps" keeps its lower case.
  for (char* p = buffer; p < r.ptr; ++p)
    if (*p >= 'a' && *p <= 'z')
      *p = char(*p - 'a' + 'A');
  std::size_t n = std::strlen(suffix);
  std::memcpy(r.ptr, suffix, n);
  return string(buffer, unsigned(r.ptr - buffer + n));
}

}  // namespace

string formatUnsigned(uint32_t value, int base) {
  switch (base) {
    case 16:
      return printed("%x", value);
    case 8:
      return printed("%o", value);
    case 2: {
      char buffer[33];
      unsigned n = 0;
      for (int bit = 31; bit >= 0; --bit) {
        // n stays 0 until the first one bit, which skips leading zeros and keeps the later ones: 5
        // gives "101". A value of 0 never stores a digit.
        if (n || (value >> bit) & 1)
          buffer[n++] = char('0' + ((value >> bit) & 1));
      }
      return string(buffer, n);
    }
    default: {
      char buffer[16];
      return string(buffer, unsigned(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
    }
  }
}

string intToString(int value) {
  return printed("%d", value);
}

string formatReal(double x) {
  if (x == DBL_MAX)
    return string();
  return printed("%G", x);
}

string formatScaled(double x, int precision) {
  if (x == DBL_MAX)
    return string();
  // Zero has to leave here, since the d < 1 branch below would show it with the "m" prefix.
  if (x == 0)
    return string("0");
  if (precision < 0)
    precision = 0;
  if (precision > 9)
    precision = 9;
  string out;
  double d = x;
  if (d < 0) {
    out.push_back('-');
    d = -d;
  }
  char format[] = "%.6G";
  // Overwrites the 6 in "%.6G". There is room for one character only, which is why precision was
  // clamped to 0 to 9 above.
  format[2] = char('0' + precision);
  char const* prefix = nullptr;
  // Scales the magnitude into the range of its prefix: 0.25 becomes 250 with "m", 1500 becomes 1.5
  // with "K". Values from 1 up to 1000 keep prefix null and get no suffix; the last branch has no
  // upper limit.
  if (d < 1) {
    prefix = "m";
    d *= 1000;
  } else if (d < 1000) {
  } else if (d < 1000000) {
    prefix = "K";
    d /= 1000;
  } else if (d < 1000000000) {
    prefix = "M";
    d /= 1000000;
  } else if (d < 1000000000000.0) {
    prefix = "G";
    d /= 1000000000;
  } else {
    prefix = "T";
    d /= 1000000000000.0;
  }
  out.append(printed(format, d));
  if (prefix) {
    out.push_back(' ');
    out.append(prefix);
  }
  return out;
}

string formatFixedPoint(uint32_t value, uint32_t divisor) {
  if (divisor == 0)
    divisor = 1;  // a zero divisor would divide by zero; show the plain integer
  // The u32 carries the bits of a signed count. Widening to 64 bits lets -2147483648 be negated
  // below without overflow.
  int64_t v = int32_t(value);
  int64_t whole = v / int64_t(divisor);
  uint64_t magnitude = uint64_t(v < 0 ? -v : v);
  uint32_t fraction = uint32_t(magnitude % divisor);
  string out;
  // Division truncates toward zero, so -5 in hundredths has a whole part of 0 and its sign would
  // be lost; it is written by hand. For -105 the whole part is -1 and printf writes the sign
  // itself.
  if (v < 0 && whole == 0)
    out.push_back('-');
  out.append(printed("%lld", static_cast<long long>(whole)));
  switch (divisor) {
    case 10:
      // The zero-padded width in these cases equals the number of zeros in the divisor, so 5
      // hundredths show as ".05" and not ".5".
      out.append(printed(".%01u", fraction));
      break;
    case 100:
      out.append(printed(".%02u", fraction));
      break;
    case 1000:
      out.append(printed(".%03u", fraction));
      break;
    default:
      out.push_back('.');
      out.append(printed("%f", double(fraction) / double(divisor)));
  }
  return out;
}

bool parseFixedPoint(string_view text, uint32_t divisor, uint32_t& value) {
  NumberRead whole = readSigned(text, 10);
  unsigned pos = whole.end;
  // strtol reads nothing from a text without digits; the sign of "-.5" still counts.
  bool negative = false;
  // The sign is looked up in the text because the whole part of "-0.5" reads as 0, and the
  // fraction would then be added as positive.
  for (char c : text) {
    if (c == '-') {
      negative = true;
      break;
    }
    if (c != ' ' && !(c >= '\t' && c <= '\r'))
      break;
  }
  int64_t fraction = 0;
  uint32_t remaining = divisor;
  if (pos < text.size()) {
    if (text.data()[pos] != '.' || divisor < 2)
      return false;
    ++pos;
    // remaining is the weight still open below the last digit read. With divisor 100 it goes 100,
    // 10, 1, so two digits are taken: "1.239" gives 123 and the 9 is not looked at.
    while (pos < text.size() && remaining >= 2) {
      char c = text.data()[pos++];
      if (!isDecimalDigit(c))
        return false;
      fraction = fraction * 10 + (c - '0');
      remaining /= 10;
    }
  }
  // Missing fraction digits are made up by remaining. "-1.5" with divisor 100 has whole -1,
  // fraction 5 and remaining 10, so the result is -100 - 50 = -150.
  int64_t result = int64_t(int32_t(whole.value)) * int64_t(divisor) +
                   (negative ? -1 : 1) * fraction * int64_t(remaining ? remaining : 1);
  if (result < INT32_MIN || result > INT32_MAX)
    return false;
  value = uint32_t(result);
  return true;
}

string formatMetricNumber(uint32_t value) {
  if (value < 1000)
    return printed("%u", value);
  // A suffix is used only where it loses nothing, so parseMetricNumber reads the same value back:
  // 2000000 gives "2M", 1500000 gives "1500k" and 1234 stays "1234".
  if (value >= 1000000 && value % 1000000 == 0)
    return printed("%uM", value / 1000000);
  if (value % 1000 != 0)
    return printed("%u", value);
  return printed("%uk", value / 1000);
}

bool parseMetricNumber(string_view text, uint32_t& value) {
  NumberRead r = readUnsigned(text, 10);
  // Held in 64 bits so that the largest u32 times 1000000 is still exact when it is compared with
  // UINT32_MAX.
  uint64_t v = r.value;
  if (r.end < text.size()) {
    if (r.end + 1 != text.size())
      return false;
    char c = text.data()[r.end];
    if (c == 'k' || c == 'K')
      v *= 1000;
    else if (c == 'm' || c == 'M')
      v *= 1000000;
    else
      return false;
    if (v > UINT32_MAX)
      return false;
  }
  value = uint32_t(v);
  return true;
}

bool parseU64(string_view text, uint64_t& value) {
  char const* p = text.begin();
  char const* e = text.end();
  while (p < e && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
    ++p;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t v = 0;  // wraps like the library's accumulation, without undefined behaviour
  while (p < e && isDecimalDigit(*p))
    v = v * 10 + uint64_t(*p++ - '0');
  if (negative)
    v = 0 - v;
  // A result of 0 is ambiguous, as "abc" also accumulates to 0. Only a text made entirely of "0"
  // characters is taken as a real zero, so "-0" and " 0" are refused while "12ab" passes as 12.
  bool zeros = !text.empty();
  for (char c : text)
    zeros = zeros && c == '0';
  if (v == 0 && !zeros)
    return false;
  value = v;
  return true;
}

string formatBitrate(double x) {
  if (x < 1000)
    return generalWithSuffix(x, 3, " bps");
  if (x < 1000000)
    return generalWithSuffix(x / 1000, 3, " kbps");
  if (x < 1000000000)
    return generalWithSuffix(x / 1000000, 3, " Mbps");
  return generalWithSuffix(x / 1000000000, 3, " Gbps");
}

string formatByteSize(uint32_t v) {
  return formatByteSize64(v);
}

string formatByteSize64(uint64_t v) {
  if (v <= 4999)
    return printed("%u B", unsigned(v));
  // The whole part counts units of 1024, and the decimal comes from dividing by 102, about a tenth
  // of that unit. For 6000, 6000 >> 10 is 5 and 6000 / 102 is 58, whose last digit gives "5.8 kB".
  // The larger units work the same way.
  if (v <= 4999999)
    return printed("%u.%1u kB", unsigned(v >> 10), unsigned((v / 102) % 10));
  if (v <= 4999999999ull)
    return printed("%u.%1u MB", unsigned(v >> 20), unsigned((v / 104857) % 10));
  return printed("%llu.%1u GB", static_cast<unsigned long long>(v >> 30), unsigned((v / 107374182) % 10));
}

string formatGroupedDecimal(uint32_t v) {
  if (v < 1000)
    return printed("%u", v);
  // Groups after the first are padded to three digits, so 1005 shows as "1 005" and not "1 5".
  if (v <= 999999)
    return printed("%u %3.3u", v / 1000, v % 1000);
  return printed("%u %3.3u %3.3u", v / 1000000, (v / 1000) % 1000, v % 1000);
}

string formatGroupedDecimal64(uint64_t v) {
  if (v <= UINT32_MAX)
    return formatGroupedDecimal(uint32_t(v));
  return printed("%llu %3.3u %3.3u", static_cast<unsigned long long>(v / 1000000),
                 unsigned((v / 1000) % 1000), unsigned(v % 1000));
}

string formatRange(uint32_t first, uint32_t last, int base) {
  if (first == last)
    return printed(base == 16 ? "%x" : "%u", first);
  return printed(base == 16 ? "%x-%x" : "%u-%u", first, last);
}

bool parseRange(string_view text, int base, uint32_t& first, uint32_t& last) {
  unsigned dash = 0;
  // The first "-" is always the separator, so the first number cannot carry a minus sign: "-5" has
  // an empty left side and fails.
  while (dash < text.size() && text.data()[dash] != '-')
    ++dash;
  if (dash == text.size()) {
    NumberRead r = readUnsigned(text, base);
    // The empty text needs its own test, since its end of 0 equals its size of 0 and would count
    // as read whole.
    if (r.end != text.size() || text.empty() || r.overflow)
      return false;
    first = last = r.value;
    return true;
  }
  if (dash + 1 == text.size())
    return false;
  string_view left(text.data(), dash);
  string_view right(text.data() + dash + 1, text.size() - dash - 1);
  NumberRead a = readUnsigned(left, base);
  NumberRead b = readUnsigned(right, base);
  if (a.end != left.size() || left.empty() || b.end != right.size() || a.overflow || b.overflow)
    return false;
  first = a.value;
  last = b.value;
  return true;
}

namespace {

// Each round reads one number and then either returns or steps over a comma, so the loop ends even
// where a read consumes nothing. "1,,3" gives 1, 0, 3 if inRange admits 0, and the empty text is
// one element of 0. The count is checked before the append, so one call adds at most maxCount
// elements.
template <class InRange>
bool parseList(string_view text, int base, bool isSigned, uint32_t minCount, uint32_t maxCount,
               vector<uint32_t>& out, InRange inRange) {
  unsigned pos = 0;
  uint32_t count = 0;
  for (;;) {
    string_view rest(text.data() + pos, text.size() - pos);
    NumberRead r = isSigned ? readSigned(rest, base) : readUnsigned(rest, base);
    if (r.overflow || !inRange(r.value))
      return false;
    if (++count > maxCount)
      return false;
    out.push_back(r.value);
    pos += r.end;
    while (pos < text.size() && isBlank(text.data()[pos]))
      ++pos;
    if (pos == text.size())
      return count >= minCount;
    if (text.data()[pos] != ',')
      return false;
    ++pos;
    while (pos < text.size() && isBlank(text.data()[pos]))
      ++pos;
  }
}

}  // namespace

bool parseNumberList(string_view text, int base, uint32_t min, uint32_t max, uint32_t minCount,
                     uint32_t maxCount, vector<uint32_t>& out) {
  return parseList(text, base, false, minCount, maxCount, out,
                   [&](uint32_t v) { return v >= min && v <= max; });
}

bool parseIntList(string_view text, int base, int32_t min, int32_t max, uint32_t minCount, uint32_t maxCount,
                  vector<uint32_t>& out) {
  // The list stores raw 32-bit patterns. Compared unsigned, -1 would be 0xFFFFFFFF and lie above
  // every max, so the value is turned back into a signed one first.
  return parseList(text, base, true, minCount, maxCount, out, [&](uint32_t v) {
    int32_t s = int32_t(v);
    return s >= min && s <= max;
  });
}
