// Raw mode of the installer's console and its undo, shared by start-up, the menus and the abort
// handler.
#pragma once

#include <termios.h>

namespace installer {

struct TtyState {
  struct termios saved {};
  int savedFlag = 0;  // 1 while raw mode is on
};

// No canonical input, no echo, one-character reads; applied after the output drains, with
// pending input dropped. Does nothing when raw mode is already on.
void setRawTty(TtyState& state);

// Puts the saved settings back when raw mode is on; always makes the cursor visible again.
// Async-signal-safe.
void restoreTty(TtyState& state);

}  // namespace installer
