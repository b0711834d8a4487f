// Reading a TerminalScreen back as text for tests: one UTF-8 line per screen row, trailing blanks
// cut, the way `tmux capture-pane -p` prints a pane.
#pragma once

#include <string>
#include <vector>

#include "gui/terminal/TerminalScreen.h"

namespace termtest {

inline void appendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

inline std::string lineText(TerminalLine const& line) {
  std::string s;
  for (TerminalCell const& c : line)
    appendUtf8(s, c.character);
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

inline std::string rowText(TerminalScreen const& screen, int row) {
  return lineText(screen.lineAt(int(screen.history()) + row));
}

inline std::vector<std::string> screenText(TerminalScreen const& screen) {
  std::vector<std::string> rows;
  for (int r = 0; r < screen.rows(); ++r)
    rows.push_back(rowText(screen, r));
  return rows;
}

}  // namespace termtest
