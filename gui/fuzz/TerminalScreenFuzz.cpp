// Fuzz target: the terminal screen over any byte stream cut into feeds, with resizes between them.
// After every step the screen's bounds must hold: the cursor on the screen, rows and columns at
// least 1, the scrolling region on the screen, no more screen lines than rows (which inserting and
// deleting lines in the region must keep too), the history within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/terminal/TerminalScreen.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

void checkBounds(TerminalScreen const& s) {
  check(s.rows() >= 1 && s.columns() >= 1);
  check(s.cursorRow() >= 0 && s.cursorRow() < s.rows());
  check(s.cursorColumn() >= 0 && s.cursorColumn() < s.columns());
  check(s.regionTop() >= 0 && s.regionTop() <= s.regionBottom() && s.regionBottom() < s.rows());
  check(s.screenLines() <= unsigned(s.rows()));
  check(s.history() <= TerminalScreen::mainHistoryLimit);
}

}  // namespace

// Each step starts with a byte k: below 0xF0, the next (k & 0x3F) + 1 bytes are fed; 0xF0-0xF7
// sets the rows, 0xF8-0xFF the columns, to the next byte's value modulo 70 (0 and 1 included).
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  size_t at = 0;
  while (at < size) {
    uint8_t k = data[at++];
    if (k < 0xF0) {
      size_t n = (k & 0x3F) + 1u;
      if (n > size - at)
        n = size - at;
      Rect r = screen->feed(reinterpret_cast<char const*>(data + at), unsigned(n));
      check(r.left <= r.right && r.top <= r.bottom);
      at += n;
    } else if (at < size) {
      int value = data[at++] % 70;
      if (k < 0xF8)
        screen->setRows(value);
      else
        screen->setColumns(value);
    }
    checkBounds(*screen);
  }
  return 0;
}
