// UTF-8 and UTF-16 conversion for the "W" calls, and the layer's own text helpers.
#include <string>
#include <string_view>

#include "platform/WinBase.h"
#include "platform/system/Text.h"

namespace {

// Decodes UTF-8 into UTF-16 units; malformed sequences become U+FFFD, one per bad byte.
void decodeUtf8(const unsigned char* s, std::size_t n, std::u16string& out) {
  std::size_t i = 0;
  while (i < n) {
    unsigned c = s[i];
    unsigned cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned cc = s[i + k];
      if ((cc & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const unsigned minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
}

// Encodes UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
void encodeUtf8(const char16_t* s, std::size_t n, std::string& out) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
}

// The end of both conversions: a target size of 0 asks for the length; a target too small takes
// nothing and is ERROR_INSUFFICIENT_BUFFER.
template <class Text, class Char>
int copyConverted(Text const& out, Char* target, int targetSize) {
  if (targetSize == 0)
    return int(out.size());
  if (out.size() > std::size_t(targetSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), target);
  return int(out.size());
}

}  // namespace

namespace platform {

std::u16string toU16(const char* text) {
  std::u16string out;
  if (text) {
    std::string_view v(text);
    decodeUtf8(reinterpret_cast<const unsigned char*>(v.data()), v.size(), out);
  }
  return out;
}

std::string toU8(const std::u16string& text) {
  std::string out;
  encodeUtf8(text.data(), text.size(), out);
  return out;
}

std::u16string fromW(LPCWSTR text) {
  return text ? std::u16string(text) : std::u16string();
}

bool equalsNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z')
      y = char16_t(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

}  // namespace platform

int lstrlenW(LPCWSTR text) {
  int n = 0;
  if (text)
    while (text[n])
      ++n;
  return n;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR target,
                        int targetSize) {
  if (!source || (codePage != CP_UTF8 && codePage != CP_ACP) || targetSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = sourceLength < 0 ? std::string_view(source).size() + 1 : std::size_t(sourceLength);
  std::u16string out;
  decodeUtf8(reinterpret_cast<const unsigned char*>(source), n, out);
  return copyConverted(out, target, targetSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR target,
                        int targetSize, LPCSTR defaultChar, BOOL* usedDefault) {
  if (!source || (codePage != CP_UTF8 && codePage != CP_ACP) || targetSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = sourceLength < 0 ? std::size_t(lstrlenW(source)) + 1 : std::size_t(sourceLength);
  std::string out;
  encodeUtf8(source, n, out);
  if (usedDefault)
    *usedDefault = FALSE;
  return copyConverted(out, target, targetSize);
}
