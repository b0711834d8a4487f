// The one UTF-8/UTF-16 codec of the program, under the runtime's text helpers and the platform's
// "W" calls. Header only, so that the platform layer uses it without linking the runtime.
// Ill-formed input never stops a conversion: each maximal ill-formed subpart of UTF-8 (the longest
// prefix of a sequence that could still have become well-formed) and each unpaired surrogate of
// UTF-16 becomes one U+FFFD, and nothing past the given end is read.
#pragma once

#include <cstdint>

namespace utf {

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// One code point from [p, end), which must not be empty; p moves past what was consumed (at
// least one byte). "a E2 82 z" decodes as 'a', U+FFFD (for E2 82 together), 'z'.
constexpr uint32_t decodeUtf8(unsigned char const*& p, unsigned char const* end) {
  unsigned c = *p++;
  if (c < 0x80) {
    return c;
  }
  unsigned need = 0;
  uint32_t cp = 0;
  // The second byte's range narrows for the leads that could otherwise spell an overlong form, a
  // surrogate or a value above U+10FFFF; every later byte is 80..BF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) {
      lo = 0xA0;
    } else if (c == 0xED) {
      hi = 0x9F;
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) {
      lo = 0x90;
    } else if (c == 0xF4) {
      hi = 0x8F;
    }
  } else {
    return REPLACEMENT_CHARACTER;
  }
  for (unsigned i = 0; i < need; ++i) {
    // The byte that breaks the sequence is not consumed: it starts the next one.
    if (p == end || *p < lo || *p > hi) {
      return REPLACEMENT_CHARACTER;
    }
    cp = cp << 6 | (*p++ & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return cp;
}

// One code point from [p, end), which must not be empty; p moves past one or two units.
constexpr uint32_t decodeUtf16(char16_t const*& p, char16_t const* end) {
  uint32_t c = *p++;
  if (c < 0xD800 || c > 0xDFFF) {
    return c;
  }
  if (c <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
    return 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
  }
  return REPLACEMENT_CHARACTER;
}

// Writes cp as UTF-16 into out when out is not null; answers the units it takes (1 or 2).
constexpr unsigned encodeUtf16(uint32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    if (out) {
      out[0] = char16_t(cp);
    }
    return 1;
  }
  cp -= 0x10000;
  if (out) {
    out[0] = char16_t(0xD800 + (cp >> 10));
    out[1] = char16_t(0xDC00 + (cp & 0x3FF));
  }
  return 2;
}

// Writes cp as UTF-8 into out (room for 4 bytes); answers the bytes written.
constexpr unsigned encodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | cp >> 6);
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | cp >> 12);
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | cp >> 18);
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

// The UTF-16 units of n UTF-8 bytes, written to out when it is not null (sizing pass otherwise).
inline unsigned utf8ToUtf16Units(char const* bytes, unsigned long n, char16_t* out) {
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  auto end = p + n;
  unsigned units = 0;
  while (p < end) {
    units += encodeUtf16(decodeUtf8(p, end), out ? out + units : nullptr);
  }
  return units;
}

// Calls sink(bytes, count) for the UTF-8 form of each code point of n UTF-16 units.
template <class Sink>
void utf16ToUtf8Bytes(char16_t const* text, unsigned long n, Sink&& sink) {
  char16_t const* end = text + n;
  while (text < end) {
    char b[4];
    sink(b, encodeUtf8(decodeUtf16(text, end), b));
  }
}

}  // namespace utf
