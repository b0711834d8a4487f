// The terminal's line store: lazily made screen lines below a bounded history.
#include "gui/terminal/TerminalBuffer.h"

// The first history_ entries of lines_ are scroll-back and the rest are the screen, so with 100
// history lines, row 4 needs 105 entries. Nothing shrinks here.
void TerminalBuffer::ensureRow(unsigned r) {
  unsigned want = history_ + r + 1;
  if (lines_.size() < want)
    lines_.resize(want);
}

void TerminalBuffer::removeRow(unsigned r) {
  if (r < screenLines())
    lines_.erase(lines_.begin() + history_ + r);
}

void TerminalBuffer::insertRow(unsigned r) {
  if (r <= screenLines())
    lines_.insert(lines_.begin() + history_ + r, TerminalLine());
}

void TerminalBuffer::truncateRows(unsigned r) {
  if (r < screenLines())
    lines_.erase(lines_.begin() + history_ + r, lines_.end());
}

void TerminalBuffer::clear() {
  lines_.clear();
  history_ = 0;
}

void TerminalBuffer::fill(unsigned count, unsigned width, TerminalCell c) {
  // Without this, resize would leave the screen lines already held with their old cells.
  clearScreen();
  lines_.resize(history_ + count, TerminalLine(width, c));
}

void TerminalBuffer::scroll(int n, unsigned rows) {
  if (n > 0) {
    unsigned leaving = unsigned(n) < screenLines() ? unsigned(n) : screenLines();
    unsigned kept = 0;
    if (historyLimit_ > 0) {
      // The limit covers history plus screen rows: limit 1000, history 970 and 24 rows leave room
      // for 6, so scrolling 10 keeps 6 and drops 4. Signed, as the difference can be negative.
      long room = long(historyLimit_) - long(history_) - long(rows);
      if (room > 0)
        kept = leaving < room ? leaving : unsigned(room);
    }
    // Moving the boundary alone turns screen lines into history.
    history_ += kept;
    unsigned dropped = leaving - kept;
    if (dropped > 0)
      lines_.erase(lines_.begin() + history_, lines_.begin() + history_ + dropped);
  } else if (n < 0) {
    unsigned wanted = unsigned(-long(n));
    unsigned back = wanted < history_ ? wanted : history_;
    // With 3 history lines, n = -5 brings back 3 and inserts 2 blanks above them.
    history_ -= back;
    if (wanted > back)
      lines_.insert(lines_.begin() + history_, wanted - back, TerminalLine());
  }
}
