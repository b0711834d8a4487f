// The find bar's status texts and text test.
#include "client/object/FindSettings.h"

#include <cstring>

#include "client/object/CaseFold.h"

char const* const* findStatusTexts() {
  static char const* const texts[] = {"               ", "searching...", "not found", nullptr};
  return texts;
}

bool findMatches(FindSettings const& settings, string const& text) {
  TextFinder finder(settings);
  return finder.matches(text);
}

TextFinder::TextFinder(FindSettings const& settings) : caseSensitive_(settings.caseSensitive) {
  if (caseSensitive_)
    needle_ = settings.what;
  else
    foldCase(settings.what.data(), settings.what.size(), needle_);
  needleHasNul_ = memchr(needle_.data(), 0, needle_.size()) != nullptr;
}

namespace {

constexpr uint64_t eachByte(uint8_t b) {
  return 0x0101010101010101ull * b;
}

// How foldAscii found the text.
enum class Folded { plain, withNul, notAscii };

// Copies the n bytes to out with ASCII's capitals made small; notAscii (out undefined) when a
// byte lies outside ASCII.
Folded foldAscii(char const* text, uint32_t n, char* out) {
  // Eight bytes at a time: a byte from 'A' to 'Z' gains 0x20. With every byte below 0x80 the
  // additions below stay within their byte, so each byte's top bit tells its own comparison.
  uint64_t nul = 0;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, text + i, 8);
    if (w & eachByte(0x80))
      return Folded::notAscii;
    uint64_t atLeastA = w + eachByte(0x80 - 'A');
    uint64_t aboveZ = w + eachByte(0x80 - 'Z' - 1);
    // A byte that is 0 has its top bit set in w - 1 (borrows only pass on from a 0 byte).
    nul |= (w - eachByte(1)) & ~w & eachByte(0x80);
    w |= ((atLeastA & ~aboveZ) & eachByte(0x80)) >> 2;
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80)
      return Folded::notAscii;
    nul |= c == 0;
    out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return nul ? Folded::withNul : Folded::plain;
}

}  // namespace

bool TextFinder::matches(string const& text) {
  if (needle_.empty())
    return true;
  if (text.size() < needle_.size() && caseSensitive_)
    return false;
  if (caseSensitive_)
    return memmem(text.data(), text.size(), needle_.data(), needle_.size()) != nullptr;
  // Folding keeps one code point per code point, so the folded search text occurs in the folded
  // text exactly where the texts match ignoring case; UTF-8 never matches inside a sequence. Most
  // cells are short and ASCII: they fold on the stack.
  // Without a NUL byte on either side, the C string search (vectorised) answers as memmem would.
  char small[256];
  uint32_t n = text.size();
  if (n < sizeof small) {
    Folded folded = foldAscii(text.data(), n, small);
    // Folding ASCII keeps the length: a shorter cell cannot hold the search text.
    if (folded != Folded::notAscii && n < needle_.size())
      return false;
    if (folded == Folded::plain && !needleHasNul_) {
      small[n] = 0;
      return strstr(small, needle_.c_str()) != nullptr;
    }
    if (folded != Folded::notAscii)
      return memmem(small, n, needle_.data(), needle_.size()) != nullptr;
  }
  foldCase(text.data(), n, folded_);
  return memmem(folded_.data(), folded_.size(), needle_.data(), needle_.size()) != nullptr;
}
