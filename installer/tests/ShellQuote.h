// Shell words for the command lines the installer tests hand to popen and system. The checkout,
// the build folder and $TMPDIR may hold spaces, quotes or other shell characters, so every path
// spliced into a command goes through here.
#pragma once

#include <string>

#include "runtime/tests/ShellWord.h"

namespace testshell {

// One single-quoted word standing for exactly `text`.
inline std::string quote(const std::string& text) {
  return testing_shell::shellWord(text);
}

// A Python string literal for `text`, for scripts the tests write out (a path put into one must
// survive quotes and backslashes in it).
inline std::string pythonLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'')
      literal += '\\';
    if (c == '\n')
      literal += "\\n";
    else
      literal += c;
  }
  return literal + "'";
}

}  // namespace testshell
