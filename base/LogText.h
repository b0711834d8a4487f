// The form in which text from outside (a server's names and answers, files, the clipboard) goes
// into the program's log: a log line is read on a terminal, and a control character in it would
// reach the terminal as a command (retitle, clear, set the clipboard) instead of as text. The
// log's sink escapes every line the same way (runtime/LogOutput.h); logSafe also keeps a newline
// of outside text from starting a line of its own, and serves logs that go elsewhere.
#pragma once

#include "runtime/String.h"

// The text with every C0 control (newline included), DEL, C1 control written in UTF-8 (U+0080 to
// U+009F) and byte outside well-formed UTF-8 written as "\xNN" per byte (two upper-case hex
// digits); every other byte, the rest of UTF-8 included, stays as it is.
string logSafe(string const& text);
