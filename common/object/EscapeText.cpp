// The escaped and hex text forms of EscapeText.h.
#include "common/object/EscapeText.h"

namespace {

char const lowerHex[] = "0123456789abcdef";
char const upperHex[] = "0123456789ABCDEF";

void appendLowerHexByte(string& out, uint8_t b) {
  out.push_back(lowerHex[b >> 4]);
  out.push_back(lowerHex[b & 15]);
}

bool isOctal(char c) {
  return c >= '0' && c <= '7';
}

}  // namespace

string escapeCString(string const& text) {
  string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint8_t b = uint8_t(ch);
    switch (b) {
      case 0:
        out.append("\\0");
        break;
      case 7:
        out.append("\\a");
        break;
      case 8:
        out.append("\\b");
        break;
      case 9:
        out.append("\\t");
        break;
      case 10:
        out.append("\\n");
        break;
      case 11:
        out.append("\\v");
        break;
      case 12:
        out.append("\\f");
        break;
      case 13:
        out.append("\\r");
        break;
      case '\\':
        out.append("\\\\");
        break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          out.push_back(ch);
        } else {
          out.append("\\x");
          appendLowerHexByte(out, b);
        }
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
    if (++i >= n)
      return false;
    char c = s[i];
    switch (c) {
      case '0':
        out.push_back('\0');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case '1':
      case '2':
        if (i + 2 >= n || !isOctal(s[i + 1]) || !isOctal(s[i + 2]))
          return false;
        out.push_back(char((c - '0') * 64 + (s[i + 1] - '0') * 8 + (s[i + 2] - '0')));
        i += 2;
        break;
      case 'x': {
        if (i + 2 >= n)
          return false;
        int hi = hexDigitValue(s[i + 1]);
        int lo = hexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0)
          return false;
        out.push_back(char(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return false;
    }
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
    if (i + 1 < n && s[i + 1] == '\\') {
      out.push_back('\\');
      i += 1;
      continue;
    }
    if (i + 2 >= n)
      return false;
    int hi = hexDigitValue(s[i + 1]);
    int lo = hexDigitValue(s[i + 2]);
    if (hi < 0 || lo < 0)
      return false;
    out.push_back(char(hi * 16 + lo));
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
  if (text.size() % 2 != 0)
    return false;
  for (unsigned i = 0; i < text.size(); i += 2) {
    int hi = hexDigitValue(text[i]);
    int lo = hexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    out.push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}
