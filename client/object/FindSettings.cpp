// The find bar's status texts and text test.
#include "client/object/FindSettings.h"

#include <cstring>

#include "client/object/CaseFold.h"

char const* const* findStatusTexts() {
  static char const* const texts[] = {"               ", "searching...", "not found", nullptr};
  return texts;
}

bool findMatches(FindSettings const& settings, string const& text) {
  string const& what = settings.what;
  if (what.empty())
    return true;
  if (text.size() < what.size() && settings.caseSensitive)
    return false;
  if (settings.caseSensitive)
    return memmem(text.data(), text.size(), what.data(), what.size()) != nullptr;
  // Folding keeps one code point per code point, so the folded search text occurs in the folded
  // text exactly where the texts match ignoring case; UTF-8 never matches inside a sequence.
  // Buffers are kept between calls: a search folds every cell of every row.
  thread_local string foldedWhat;
  thread_local string foldedText;
  foldCase(what.data(), what.size(), foldedWhat);
  foldCase(text.data(), text.size(), foldedText);
  return memmem(foldedText.data(), foldedText.size(), foldedWhat.data(), foldedWhat.size()) != nullptr;
}
