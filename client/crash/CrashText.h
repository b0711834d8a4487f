// What the crash run starts from: the newest crash text the crash capture left in "crash.txt",
// the older ones moved aside, and a lock that lets only one crash report window run at a time.
#pragma once

#include "runtime/String.h"

// At most this many lines of the crash text are shown.
inline constexpr unsigned crashTextLineLimit = 10001;
// The most of a crash file that is read: its end, where the newest report lies.
inline constexpr unsigned crashFileReadLimit = 8u << 20;

// The newest report of the file (the capture appends one per crash), its lines each ended by
// CR LF (a line's own CR LF or LF is replaced), up to crashTextLineLimit lines; a text that
// holds no report header is taken whole. A missing file gives an empty text.
string readCrashText(string const& path);

// The crash run's reading of "crash.txt" in dataDir: the newest report as readCrashText gives
// it; the file's whole content is then appended to "crash-old.txt" (0600) and "crash.txt"
// removed, so that the next crash's window and mail carry that crash and not an older one. When
// the content cannot be kept aside, "crash.txt" stays as it is.
string takeCrashText(string const& dataDir);

// Takes the lock file at path (created 0600, close-on-exec) for the rest of the process. False
// when another process holds it; a lock that cannot be made at all is logged and counts as
// taken, so that a read-only folder never hides a crash report.
bool takeCrashLock(string const& path);
