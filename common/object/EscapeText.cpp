// The escaped and hex text forms of EscapeText.h.
#include "common/object/EscapeText.h"

namespace {

char const lowerHex[] = "0123456789abcdef";
char const upperHex[] = "0123456789ABCDEF";

// The C escapes both directions share: the byte and the letter after the backslash.
struct CEscape {
  char byte;
  char letter;
};
// An entry added here is both written and read. Its letter must not be x, 1 or 2, because
// unescapeCString searches this table before it tries the hex and octal forms.
constexpr CEscape cEscapes[] = {{'\0', '0'}, {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'},
                                {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}, {'\\', '\\'}};

// Null means that the byte has no letter escape and the caller must choose between plain and hex
// form.
CEscape const* escapeOfByte(char byte) {
  for (CEscape const& e : cEscapes) {
    if (e.byte == byte)
      return &e;
  }
  return nullptr;
}

CEscape const* escapeOfLetter(char letter) {
  for (CEscape const& e : cEscapes) {
    if (e.letter == letter)
      return &e;
  }
  return nullptr;
}

void appendLowerHexByte(string& out, uint8_t b) {
  out.push_back(lowerHex[b >> 4]);
  out.push_back(lowerHex[b & 15]);
}

bool isOctal(char c) {
  return c >= '0' && c <= '7';
}

// The byte two hex digits (either case) stand for, or -1 where either is not one.
int hexPairValue(char hi, char lo) {
  // A negative digit value marks a character that is not a hex digit, so both are checked before
  // they are combined; 'c' and '3' give 12 * 16 + 3 = 195.
  int h = hexDigitValue(hi);
  int l = hexDigitValue(lo);
  if (h < 0 || l < 0)
    return -1;
  return h * 16 + l;
}

}  // namespace

string escapeCString(string const& text) {
  string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint8_t b = uint8_t(ch);
    // The table comes before the printable range because the backslash, 0x5C, lies inside that
    // range and would otherwise go out undoubled.
    if (CEscape const* e = escapeOfByte(ch)) {
      out.push_back('\\');
      out.push_back(e->letter);
    } else if (b >= 0x20 && b <= 0x7E) {
      out.push_back(ch);
    } else {
      out.append("\\x");
      appendLowerHexByte(out, b);
    }
  }
  return out;
}

bool unescapeCString(string const& text, string& out) {
  out.clear();
  unsigned n = text.size();
  char const* s = text.data();
  for (unsigned i = 0; i < n; ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    // Steps from the backslash to the character after it; a backslash at the very end has none.
    if (++i >= n)
      return false;
    char c = s[i];
    // The zero escape is settled here, so a backslash followed by 012 gives byte 0 and then the
    // plain text 12.
    if (CEscape const* e = escapeOfLetter(c)) {
      out.push_back(e->byte);
      continue;
    }
    // A leading 1 or 2 keeps the value within a byte: 101 gives 64 + 0 + 1 = 65, and the highest,
    // 277, gives 128 + 56 + 7 = 191.
    if (c == '1' || c == '2') {
      if (i + 2 >= n || !isOctal(s[i + 1]) || !isOctal(s[i + 2]))
        return false;
      out.push_back(char((c - '0') * 64 + (s[i + 1] - '0') * 8 + (s[i + 2] - '0')));
    } else if (c == 'x') {
      // The length is tested before the digits are read, so a form cut short by the end of the
      // text fails without reading past it.
      int value = i + 2 < n ? hexPairValue(s[i + 1], s[i + 2]) : -1;
      if (value < 0)
        return false;
      out.push_back(char(value));
    } else {
      return false;
    }
    // Skips the two digits that both longer forms have after their first character; the loop's own
    // step then moves to the next character.
    i += 2;
  }
  return true;
}

string escapeXmlText(string const& text) {
  string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint8_t b = uint8_t(ch);
    if (ch == '<') {
      out.append("&lt;");
    } else if (ch == '>') {
      out.append("&gt;");
    } else if (ch == '&') {
      out.append("&amp;");
    } else if (ch == '\\') {
      // Doubling keeps a literal backslash followed by two hex digits from being read back as one
      // byte.
      out.append("\\\\");
    } else if (b < 0x20 || b > 0x7E) {
      out.push_back('\\');
      appendLowerHexByte(out, b);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool unescapeXmlText(string const& text, string& out) {
  out.clear();
  unsigned n = text.size();
  char const* s = text.data();
  for (unsigned i = 0; i < n; ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    // Must come before the hex form, as a second backslash is no hex digit and would fail the
    // text.
    if (i + 1 < n && s[i + 1] == '\\') {
      out.push_back('\\');
      i += 1;
      continue;
    }
    // Unlike the C form there is no x, so the digits follow the backslash directly: 0a after it
    // gives byte 10.
    int value = i + 2 < n ? hexPairValue(s[i + 1], s[i + 2]) : -1;
    if (value < 0)
      return false;
    out.push_back(char(value));
    i += 2;
  }
  return true;
}

string formatHex(uint8_t const* bytes, unsigned count) {
  string out;
  out.reserve(count * 2);
  for (unsigned i = 0; i < count; ++i) {
    out.push_back(upperHex[bytes[i] >> 4]);
    out.push_back(upperHex[bytes[i] & 15]);
  }
  return out;
}

bool parseHex(string const& text, vector<uint8_t>& out) {
  out.clear();
  // With an even length, every i the loop reaches has a partner at i + 1. An empty text passes and
  // gives no bytes.
  if (text.size() % 2 != 0)
    return false;
  for (unsigned i = 0; i < text.size(); i += 2) {
    int value = hexPairValue(text[i], text[i + 1]);
    if (value < 0)
      return false;
    out.push_back(uint8_t(value));
  }
  return true;
}
