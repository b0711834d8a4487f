// The form in which text from outside (a server's names and answers, files, the clipboard) goes
// into the program's log: a log line is read on a terminal, and a control character in it would
// reach the terminal as a command (retitle, clear, set the clipboard) instead of as text.
#pragma once

#include "runtime/String.h"

// The text with every byte below 0x20 and 0x7F written as "\xNN" (two upper-case hex digits);
// every other byte, UTF-8 sequences included, stays as it is.
string logSafe(string const& text);
