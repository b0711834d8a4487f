// Raw console mode through the system layer (see Tty.h).
#include "installer/init/Tty.h"

#include "installer/init/Console.h"
#include "installer/sys/System.h"

namespace installer {

void setRawTty(TtyState& state) {
  if (state.savedFlag == 1)
    return;
  if (sys::os().tcgetattr(0, &state.saved) != 0)
    return;  // not a terminal: nothing to switch, and nothing to restore later
  struct termios raw = state.saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  (void)sys::os().tcsetattr(0, TCSAFLUSH, &raw);
  state.savedFlag = 1;
}

void restoreTty(TtyState& state) {
  if (state.savedFlag) {
    (void)sys::os().tcsetattr(0, TCSAFLUSH, &state.saved);
    state.savedFlag = 0;
  }
  consoleWrite("\033[?25h");
}

}  // namespace installer
