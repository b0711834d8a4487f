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
}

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
  char small[256];
  uint32_t n = text.size();
  bool ascii = n <= sizeof small;
  for (uint32_t i = 0; ascii && i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80)
      ascii = false;
    else
      small[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (ascii)
    return memmem(small, n, needle_.data(), needle_.size()) != nullptr;
  foldCase(text.data(), n, folded_);
  return memmem(folded_.data(), folded_.size(), needle_.data(), needle_.size()) != nullptr;
}
