// strtoul/strtol with 32-bit results over counted texts.
#include "common/convert/text/NumberRead.h"

namespace {

// Tab to carriage return is one run of codes that also holds newline, vertical tab and form feed,
// so this matches isspace in the C locale.
bool isCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Magnitude {
  uint64_t value = 0;  // saturated at 2^32
  bool negative = false;
  unsigned end = 0;
};

// The common part: space, sign, prefix and digits; the magnitude saturates just above 32 bits.
Magnitude readMagnitude(string_view text, int base) {
  Magnitude m;
  if (base != 0 && (base < 2 || base > 36))
    return m;
  char const* p = text.begin();
  char const* e = text.end();
  while (p < e && isCSpace(*p))
    ++p;
  if (p < e && (*p == '+' || *p == '-')) {
    m.negative = *p == '-';
    ++p;
  }
  // The prefix counts only when a hex digit follows it. Of "0x" or "0xg" just the "0" is read, and
  // the end falls on the x.
  bool hexPrefix =
      p + 1 < e && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p + 2 < e && digitValue(p[2]) < 16;
  if (base == 0)
    base = hexPrefix ? 16 : (p < e && *p == '0') ? 8 : 10;
  if (base == 16 && hexPrefix)
    p += 2;
  char const* digits = p;
  while (p < e && digitValue(*p) < base) {
    m.value = m.value * unsigned(base) + unsigned(digitValue(*p));
    // Clamping at every digit keeps the next product well inside 64 bits, and a clamped value
    // stays above 32 bits however many digits follow.
    if (m.value > 0x100000000ull)
      m.value = 0x100000000ull;
    ++p;
  }
  m.end = p == digits ? 0 : unsigned(p - text.begin());
  return m;
}

}  // namespace

NumberRead readUnsigned(string_view text, int base) {
  Magnitude m = readMagnitude(text, base);
  NumberRead r;
  r.end = m.end;
  r.overflow = m.value > 0xFFFFFFFFull;
  if (r.overflow)
    r.value = 0xFFFFFFFFu;
  else
    r.value = m.negative ? uint32_t(0u - uint32_t(m.value)) : uint32_t(m.value);
  return r;
}

NumberRead readSigned(string_view text, int base) {
  Magnitude m = readMagnitude(text, base);
  NumberRead r;
  r.end = m.end;
  // The magnitude is at most 2^32, so negating it in 64 bits cannot overflow. "-2147483648" passes
  // unclamped, while "2147483648" becomes 2147483647.
  int64_t v = m.negative ? -int64_t(m.value) : int64_t(m.value);
  r.overflow = v > INT32_MAX || v < INT32_MIN;
  if (v > INT32_MAX)
    v = INT32_MAX;
  if (v < INT32_MIN)
    v = INT32_MIN;
  r.value = uint32_t(int32_t(v));
  return r;
}
