// UTF-8 and UTF-16 conversion for the "W" calls, and the layer's own text helpers.
#include <locale.h>
#include <wctype.h>

#include <string>
#include <string_view>

#include "platform/WinBase.h"
#include "platform/system/Text.h"
#include "runtime/UtfCodec.h"

namespace {

// Both directions go through the program's one codec: one U+FFFD per maximal ill-formed subpart
// of UTF-8, one per unpaired surrogate.
void decodeUtf8(const unsigned char* s, std::size_t n, std::u16string& out) {
  const char* bytes = reinterpret_cast<const char*>(s);
  std::size_t at = out.size();
  out.resize(at + utf::utf8ToUtf16Units(bytes, n, nullptr));
  utf::utf8ToUtf16Units(bytes, n, out.data() + at);
}

void encodeUtf8(const char16_t* s, std::size_t n, std::string& out) {
  utf::utf16ToUtf8Bytes(s, n, [&out](const char* bytes, unsigned count) { out.append(bytes, count); });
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

namespace {

// The case tables of the C.UTF-8 locale, whatever locale the program runs in; the plain "C"
// locale knows only ASCII's letters.
locale_t unicodeLocale() {
  static locale_t const made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return made;
}

char16_t mapUnit(char16_t c, bool upper) {
  if (c < 0x80) {
    if (upper && c >= 'a' && c <= 'z')
      return char16_t(c - 32);
    if (!upper && c >= 'A' && c <= 'Z')
      return char16_t(c + 32);
    return c;
  }
  if (c >= 0xD800 && c <= 0xDFFF)
    return c;
  locale_t locale = unicodeLocale();
  if (!locale)
    return c;
  wint_t mapped = upper ? towupper_l(wint_t(c), locale) : towlower_l(wint_t(c), locale);
  return mapped <= 0xFFFF && !(mapped >= 0xD800 && mapped <= 0xDFFF) ? char16_t(mapped) : c;
}

}  // namespace

char16_t upperCaseUnit(char16_t c) {
  return mapUnit(c, true);
}

char16_t lowerCaseUnit(char16_t c) {
  return mapUnit(c, false);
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
