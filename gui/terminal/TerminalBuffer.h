// One of the terminal's two line stores (main and alternate): the scroll-back history above the
// screen rows, in one vector, oldest first. Screen lines are made lazily, so a buffer may hold
// fewer screen lines than the screen has rows.
#pragma once

#include "gui/terminal/TerminalCell.h"

class TerminalBuffer {
 public:
  explicit TerminalBuffer(unsigned historyLimit) : historyLimit_(historyLimit) {}

  unsigned history() const { return history_; }
  unsigned historyLimit() const { return historyLimit_; }
  unsigned screenLines() const { return lines_.size() - history_; }
  unsigned size() const { return lines_.size(); }

  // Screen row r (0-based); the row must be held.
  TerminalLine& row(unsigned r) { return lines_[history_ + r]; }
  // A line by absolute index: 0 is the oldest history line.
  TerminalLine const& at(unsigned i) const { return lines_[i]; }

  // Appends empty lines until screen row r exists.
  void ensureRow(unsigned r);
  // Removes screen row r when it is held.
  void removeRow(unsigned r);
  // Inserts an empty line before screen row r (r may equal screenLines()).
  void insertRow(unsigned r);
  // Removes screen rows from r to the end.
  void truncateRows(unsigned r);
  void clearScreen() { truncateRows(0); }
  // Drops everything, history included.
  void clear();
  // Makes exactly count screen lines, each filled with count cells of c.
  void fill(unsigned count, unsigned width, TerminalCell c);

  // n > 0: the top n screen lines (at most those held) leave the screen; as many as the history
  // has room for (with rows screen rows below it) become history lines, the rest are dropped.
  // n < 0: up to -n of the newest history lines come back onto the screen, and blank lines are put
  // on top for the rest.
  void scroll(int n, unsigned rows);

 private:
  vector<TerminalLine> lines_;
  unsigned history_ = 0;
  unsigned historyLimit_;
};
