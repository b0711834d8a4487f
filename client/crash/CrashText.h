// What the crash run starts from: the crash text the crash capture left in "crash.txt", and a
// lock that lets only one crash report window run at a time.
#pragma once

#include "runtime/String.h"

// At most this many lines of the crash text are shown.
inline constexpr unsigned crashTextLineLimit = 10001;

// The file's lines, each ended by CR LF (a line's own CR LF or LF is replaced), up to
// crashTextLineLimit lines; a missing file gives an empty text.
string readCrashText(string const& path);

// Takes the lock file at path (created 0600, close-on-exec) for the rest of the process. False
// when another process holds it; a lock that cannot be made at all is logged and counts as
// taken, so that a read-only folder never hides a crash report.
bool takeCrashLock(string const& path);
