// The octet-string and integer display hints.
#include "common/snmp/text/DisplayHint.h"

#include <cstdio>

#include "common/convert/text/GrowingText.h"
#include "common/convert/text/NumberText.h"

namespace {

struct OctetSpec {
  bool repeat = false;
  unsigned count = 255;
  char format = 'a';
  char separator = 0;
  char terminator = 0;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads one specification from hint at pos, starting from the one before it: a count or format
// left out keeps the previous one.
OctetSpec readSpec(string const& hint, unsigned& pos, OctetSpec previous) {
  OctetSpec s;
  s.count = previous.count;
  s.format = previous.format;
  unsigned n = hint.size();
  if (pos < n && hint[pos] == '*') {
    s.repeat = true;
    ++pos;
  }
  if (pos < n && isDigit(hint[pos])) {
    unsigned count = 0;
    while (pos < n && isDigit(hint[pos])) {
      // A long run of digits stays a large count instead of wrapping to a small one.
      if (count < 0x10000)
        count = count * 10 + unsigned(hint[pos] - '0');
      ++pos;
    }
    s.count = count;
  }
  if (pos < n)
    s.format = hint[pos++];
  if (pos < n && hint[pos] != '*' && !isDigit(hint[pos]))
    s.separator = hint[pos++];
  if (pos < n && hint[pos] != '*' && !isDigit(hint[pos])) {
    // Only a repeated specification has a terminator; elsewhere the character is dropped.
    if (s.repeat)
      s.terminator = hint[pos];
    ++pos;
  }
  return s;
}

void appendItem(string& out, char format, unsigned char const* octets, unsigned count) {
  switch (format) {
    case 'd':
    case 'x':
    case 'o':
    case 'b': {
      uint32_t value = 0;
      for (unsigned i = 0; i < count && i < 4; ++i)
        value = value << 8 | octets[i];
      unsigned base = format == 'd' ? 10 : format == 'x' ? 16 : format == 'o' ? 8 : 2;
      // As formatUnsigned writes them (lower-case hex; binary 0 is no digits), without a string
      // of its own per item.
      char digits[32];
      char* p = digits + sizeof digits;
      if (value || base != 2) {
        do {
          *--p = "0123456789abcdef"[value % base];
          value /= base;
        } while (value);
      }
      appendGrowing(out, p, size_t(digits + sizeof digits - p));
      break;
    }
    case 'a':
    case 't':
      appendGrowing(out, reinterpret_cast<char const*>(octets), count);
      break;
    default:
      break;
  }
}

}  // namespace

string formatOctetsByHint(string const& hint, unsigned char const* octets, unsigned length) {
  string out;
  // Strings grow to the exact size asked: room for the usual case up front.
  out.reserve(length * 3 + 8);
  unsigned pos = 0;  // in the hint
  unsigned at = 0;   // in the octets
  OctetSpec spec;
  char pending = 0;  // the separator owed before the next item
  while (at < length) {
    bool fromHint = pos < hint.size();
    if (fromHint)
      spec = readSpec(hint, pos, spec);
    unsigned repeats = 1;
    if (spec.repeat)
      repeats = octets[at++];
    unsigned before = at;
    for (unsigned r = 0; r < repeats && at < length; ++r) {
      // A repeated item may take no octets at all: up to 255 items per octet of input, so the
      // text grows geometrically (appended byte-wise it was copied over and over).
      if (pending)
        appendGrowing(out, pending);
      unsigned take = length - at < spec.count ? length - at : spec.count;
      appendItem(out, spec.format, octets + at, take);
      at += take;
      pending = spec.separator;
    }
    if (spec.repeat && spec.terminator)
      pending = spec.terminator;
    // The last specification again, consuming nothing (a count of 0): it never would.
    if (!fromHint && at == before && !spec.repeat)
      break;
  }
  return out;
}

string formatIntegerByHint(string const& hint, uint32_t value, bool isSigned) {
  int base = 10;
  if (!hint.empty()) {
    char c = hint[0];
    base = c == 'b' ? 2 : c == 'o' ? 8 : c == 'x' ? 16 : 10;
  }
  if (hint.size() > 1) {
    int places = 0;
    int used = 0;
    string rest(hint.data() + 1, hint.size() - 1);
    if (std::sscanf(rest.c_str(), "%d%n", &places, &used) == 1 && places <= -1 && places >= -9) {
      uint32_t divisor = 1;
      for (int i = 0; i < -places; ++i)
        divisor *= 10;
      return formatFixedPoint(value, divisor);
    }
  }
  if (isSigned && (value & 0x80000000u)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(value));
    return string(buffer);
  }
  return formatUnsigned(value, base);
}
