// A path or any text as one word of a shell command line, for tests that run other programs
// through the shell: in single quotes, a single quote inside closed, escaped and reopened. A
// checkout or build folder whose name holds a space or a quote then runs the same commands.
#pragma once

#include <string>
#include <string_view>

namespace testing_shell {

inline std::string shellWord(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

// Any string type of ours or the standard library's.
template <class Text>
requires requires(Text const& t) {
  t.c_str();
  t.size();
}
std::string shellWord(Text const& text) {
  return shellWord(std::string_view(text.c_str(), text.size()));
}

}  // namespace testing_shell
