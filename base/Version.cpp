// Packed versions: reading them from text and writing them back.
#include "base/Version.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A decimal number at text, read as strtol reads it; at least one digit is required.
bool readNumber(char const*& text, long& value) {
  char* end = nullptr;
  // The cursor moves only on success, so a failed read leaves it where it was.
  value = std::strtol(text, &end, 10);
  if (end == text)
    return false;
  text = end;
  return true;
}

bool startsWith(char const* text, char const* word) {
  return std::strncmp(text, word, std::strlen(word)) == 0;
}

}  // namespace

// A cursor walks major, minor, an optional third number, then an optional word with its own
// number; "6.43beta2" packs to 0x062B6202.
uint32_t parseVersion(char const* text) {
  char const* p = text;
  long major = 0, minor = 0, n = 0;
  if (!readNumber(p, major) || *p != '.')
    return 0;
  ++p;
  if (!readNumber(p, minor))
    return 0;
  if (*p == '.') {
    ++p;
    if (!readNumber(p, n))
      return 0;
  }
  uint32_t kind = 'f';
  if (*p == 0) {
    kind = 'f';
  } else if (startsWith(p, "alpha")) {
    kind = 'a';
    p += 5;
  } else if (startsWith(p, "beta")) {
    kind = 'b';
    p += 4;
  } else if (startsWith(p, "rc")) {
    kind = 'c';
    p += 2;
  } else if (startsWith(p, "final")) {
    kind = 'f';
    p += 5;
  } else if (startsWith(p, "test")) {
    // Nothing may follow "test". The mark shares the low byte with the third number, so "6.43test"
    // gives 0x062B6680.
    if (p[4] != 0)
      return 0;
    return uint32_t(major) << 24 | (uint32_t(minor) & 0xFF) << 16 | 'f' << 8 | ((uint32_t(n) | 0x80) & 0xFF);
  } else {
    return 0;
  }
  // The number after a word goes into the same byte as the third component, so "6.43.1beta2" is
  // refused while "6.43.0beta2" passes.
  if (*p != 0) {
    if (n != 0)
      return 0;
    char* end = nullptr;
    long number = std::strtol(p, &end, 10);
    if (end == p || *end != 0)
      return 0;
    n = (n & 0x80) | number;
  }
  // The masks keep an oversized minor or number from spilling into the neighbouring fields: a
  // minor of 300 is stored as 44.
  return uint32_t(major) << 24 | (uint32_t(minor) & 0xFF) << 16 | kind << 8 | (uint32_t(n) & 0xFF);
}

string versionToString(uint32_t version) {
  unsigned major = version >> 24, minor = (version >> 16) & 0xFF, kind = (version >> 8) & 0xFF,
           n = version & 0xFF;
  char text[80];
  if (kind == 'f') {
    // A zero number is left out, so "6.43.0" comes back as "6.43".
    if (n != 0)
      std::snprintf(text, sizeof text, "%u.%u.%u", major, minor, n);
    else
      std::snprintf(text, sizeof text, "%u.%u", major, minor);
  } else {
    char const* word = kind == 'a' ? "alpha" : kind == 'b' ? "beta" : kind == 'c' ? "rc" : "";
    if (n != 0)
      std::snprintf(text, sizeof text, "%u.%u%s%u", major, minor, word, n);
    else
      std::snprintf(text, sizeof text, "%u.%u%s", major, minor, word);
  }
  return string(text);
}
