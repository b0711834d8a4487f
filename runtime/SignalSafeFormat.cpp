// Number formatting without printf, for the crash path: digits from the right into a local area.
#include "runtime/SignalSafeFormat.h"

namespace {

unsigned formatDigits(char* out, uint64_t value, unsigned base, unsigned width, bool negative) {
  char digits[maxFormatWidth];
  unsigned n = 0;
  do {
    unsigned d = unsigned(value % base);
    digits[n++] = char(d < 10 ? '0' + d : 'a' + (d - 10));
    value /= base;
  } while (value != 0);
  if (width > maxFormatWidth)
    width = maxFormatWidth;
  unsigned used = 0;
  if (negative)
    out[used++] = '-';
  for (unsigned digitsWidth = negative && width ? width - 1 : width; n < digitsWidth; --digitsWidth)
    out[used++] = '0';
  while (n > 0)
    out[used++] = digits[--n];
  out[used] = 0;
  return used;
}

}  // namespace

unsigned formatUnsigned(char* out, uint64_t value, unsigned width) {
  return formatDigits(out, value, 10, width, false);
}

unsigned formatSigned(char* out, int64_t value, unsigned width) {
  // The magnitude in unsigned arithmetic: -INT64_MIN does not fit the signed type.
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  return formatDigits(out, magnitude, 10, width, value < 0);
}

unsigned formatHex(char* out, uint64_t value, unsigned width) {
  return formatDigits(out, value, 16, width, false);
}

unsigned copyText(char* out, unsigned room, char const* text) {
  unsigned n = 0;
  while (n + 1 < room && text[n])
    ++n;
  for (unsigned i = 0; i < n; ++i)
    out[i] = text[i];
  if (room)
    out[n] = 0;
  return n;
}
