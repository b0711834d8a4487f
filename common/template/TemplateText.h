// The marks of template texts: references "[name]" found in one pass, and command templates split
// into arguments. Needs nothing but the runtime, so that the fuzz target can take it alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/convert/text/GrowingText.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace template_text {

inline bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

using ::appendGrowing;

// Walks the text once: each "[" is paired with the next "]" unless another "[" comes first, so
// every byte is looked at a bounded number of times whatever the text holds. Calls
// plain(begin, end) for literal stretches; for "[name]" calls lookup(name), and when that answers
// an entry (not null), reference(begin, end, entry) with the range of the whole reference. Stops
// with false when reference answers false.
template <class Lookup, class Plain, class Reference>
bool scan(std::string_view text, Lookup lookup, Plain plain, Reference reference) {
  size_t const n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t open = text.find('[', i);
    if (open == std::string_view::npos) {
      plain(i, n);
      return true;
    }
    plain(i, open);
    size_t j = open + 1;
    while (j < n && text[j] != '[' && text[j] != ']')
      ++j;
    if (j == n) {
      plain(open, n);
      return true;
    }
    if (text[j] == '[') {
      plain(open, j);
      i = j;
      continue;
    }
    auto entry = lookup(text.substr(open + 1, j - open - 1));
    if (!entry)
      plain(open, j + 1);
    else if (!reference(open, j + 1, entry))
      return false;
    i = j + 1;
  }
  return true;
}

}  // namespace template_text

// Splits a command template into arguments: blanks (space, tab) separate them; '...' keeps
// everything literal; "..." keeps blanks, and a backslash in it escapes '"' and '\'; elsewhere a
// backslash makes the next byte literal; "" is an empty argument. Refused (false, error set): a
// quote left open, a backslash at the end, a control character, no argument at all.
[[nodiscard]] bool splitCommand(string const& text, vector<string>& arguments, string& error);
