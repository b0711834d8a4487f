// Fuzz entry for regular expressions: the first byte splits the input into a pattern and a text;
// a pattern either compiles or is refused, and the RegExp search (with its skips, literal runs and
// tables) answers exactly what the plain state-set search answers.
#include <cstdint>
#include <cstdlib>

#include "base/Regex.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  size_t patternLength = data[0] < size - 1 ? data[0] : size - 1;
  char const* pattern = reinterpret_cast<char const*>(data + 1);
  char const* text = pattern + patternLength;
  size_t textLength = size - 1 - patternLength;
  RegexProgram program;
  bool compiled = regexCompile(program, pattern, pattern + patternLength) == 0;
  ref_ptr<RegExp> r = createRegExp(string_view(pattern, unsigned(patternLength)));
  if (compiled != r->isValid())
    std::abort();
  if (!compiled)
    return 0;
  // Every suffix of the text, so that the anchored and skipping paths see many starts.
  for (size_t from = 0; from <= textLength; from += 1 + textLength / 8) {
    bool plain = regexMatch(program, text + from, text + textLength);
    bool fast = r->matches(string_view(text + from, unsigned(textLength - from)));
    if (plain != fast)
      std::abort();
  }
  return 0;
}
