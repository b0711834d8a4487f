// UTF-8 and UTF-16 conversions with U+FFFD for ill-formed pieces.
#include "base/Utf.h"

#include <cstdlib>

namespace {

constexpr uint32_t replacement = 0xFFFD;

// The text of a WString whose buffer could not be allocated; never written, never freed.
char16_t emptyWide[1] = {0};

// One code point from [p, end): the longest well-formed prefix, or one U+FFFD for the maximal
// subpart of an ill-formed sequence (at least one byte is always consumed).
uint32_t decodeUtf8(unsigned char const*& p, unsigned char const* end) {
  unsigned c = *p++;
  if (c < 0x80)
    return c;
  unsigned need;
  uint32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return replacement;
  }
  for (unsigned i = 0; i < need; ++i) {
    if (p == end || *p < lo || *p > hi)
      return replacement;
    cp = cp << 6 | (*p++ & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return cp;
}

// Writes code point cp as UTF-16 into out (when not null); answers the units it takes.
unsigned putUtf16(uint32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    if (out)
      out[0] = char16_t(cp);
    return 1;
  }
  cp -= 0x10000;
  if (out) {
    out[0] = char16_t(0xD800 + (cp >> 10));
    out[1] = char16_t(0xDC00 + (cp & 0x3FF));
  }
  return 2;
}

// Converts n bytes; answers the UTF-16 units, writing them when out is not null.
unsigned convertUtf8(char const* bytes, size_t n, char16_t* out) {
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  auto end = p + n;
  unsigned units = 0;
  while (p < end)
    units += putUtf16(decodeUtf8(p, end), out ? out + units : nullptr);
  return units;
}

}  // namespace

unsigned utf16Length(char16_t const* text) {
  unsigned n = 0;
  while (text[n])
    ++n;
  return n;
}

string utf16ToUtf8(char16_t const* text, int length) {
  if (!text)
    return string();
  unsigned n = length < 0 ? utf16Length(text) : unsigned(length);
  string out;
  if (n == 0)
    return out;
  out.reserve(n * 3);
  for (unsigned i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = replacement;
    }
    char b[4];
    unsigned k;
    if (cp < 0x80) {
      b[0] = char(cp);
      k = 1;
    } else if (cp < 0x800) {
      b[0] = char(0xC0 | cp >> 6);
      b[1] = char(0x80 | (cp & 0x3F));
      k = 2;
    } else if (cp < 0x10000) {
      b[0] = char(0xE0 | cp >> 12);
      b[1] = char(0x80 | ((cp >> 6) & 0x3F));
      b[2] = char(0x80 | (cp & 0x3F));
      k = 3;
    } else {
      b[0] = char(0xF0 | cp >> 18);
      b[1] = char(0x80 | ((cp >> 12) & 0x3F));
      b[2] = char(0x80 | ((cp >> 6) & 0x3F));
      b[3] = char(0x80 | (cp & 0x3F));
      k = 4;
    }
    out.append(b, k);
  }
  return out;
}

int utf8ToUtf16(string const& s, char16_t* buffer) {
  if (s.empty())
    return -1;
  // The terminator is converted with the text, as the count includes it.
  return int(convertUtf8(s.c_str(), size_t(s.size()) + 1, buffer));
}

WString::WString(string const& s) {
  unsigned count = convertUtf8(s.c_str(), size_t(s.size()) + 1, nullptr);
  buffer_ = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * count));
  if (!buffer_) {
    buffer_ = emptyWide;
    length_ = 0;
    return;
  }
  convertUtf8(s.c_str(), size_t(s.size()) + 1, buffer_);
  buffer_[count - 1] = 0;
  length_ = count - 1;
}

WString::~WString() {
  if (buffer_ != emptyWide)
    std::free(buffer_);
}
