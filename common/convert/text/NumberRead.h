// Number reading with the C library's strtoul/strtol rules as they hold for a 32-bit long, over
// a counted text that need not end in NUL: leading white space, a sign, an optional 0x prefix
// (base 16 or 0) and a leading 0 (base 0: octal). Nothing past the given length is read.
#pragma once

#include <cstdint>

#include "runtime/String.h"

struct NumberRead {
  // The value as a 32-bit strtoul/strtol answers it: clamped on overflow, negated for "-".
  uint32_t value = 0;
  // Bytes consumed, 0 when no digit was read (as strtoul leaves its end pointer at the start).
  unsigned end = 0;
  // The magnitude did not fit (strtoul's ERANGE): value holds the clamped limit.
  bool overflow = false;
};

// strtoul: a magnitude above 0xFFFFFFFF gives 0xFFFFFFFF; "-n" gives the negation modulo 2^32.
// base is 0 or 2 to 36; any other base reads nothing.
NumberRead readUnsigned(string_view text, int base);
// strtol: clamped to [INT32_MIN, INT32_MAX]; value holds the i32 bits.
NumberRead readSigned(string_view text, int base);

// True when readUnsigned consumed every byte of a non-empty read (an empty text reads as 0 with
// nothing consumed: wholeRead answers true for it, as strtoul's end pointer then equals the end).
inline bool wholeRead(NumberRead const& r, string_view text) {
  return r.end == text.size();
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}
// The value of a digit in bases up to 36, or 99.
inline int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}
