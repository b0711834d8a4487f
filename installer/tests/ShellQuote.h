// Shell words for the command lines the installer tests hand to popen and system. The checkout,
// the build folder and $TMPDIR may hold spaces, quotes or other shell characters, so every path
// spliced into a command goes through here.
#pragma once

#include <string>

namespace testshell {

// One single-quoted word standing for exactly `text`: an embedded single quote ends the quoted
// run, is escaped, and a new run starts ('\'').
inline std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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
