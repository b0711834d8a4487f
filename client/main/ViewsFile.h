// The views file "zorv.viw" in the data directory: the program's one settings file, exactly one
// OldMessage in the compact flat form, nothing before or after it. It is read whole or not at
// all, and written so that a crash or a full disk never leaves half a file: a private temporary
// file beside it (0600), synced, then renamed over it, the previous file kept as "zorv.viw.bak".
// A file that does not parse is moved aside as "zorv.viw.bad" (said once), so the next save never
// overwrites what the user may want back.
#pragma once

#include "base/OldMessage.h"
#include "runtime/String.h"

// The data directory's "zorv.viw".
string viewsFilePath();
// The views of the file; empty when it is missing, unreadable or does not parse as a whole.
OldMessage readViewsFile(string const& path);
// False (with a line) when the file could not be replaced; the old file is then untouched.
[[nodiscard]] bool writeViewsFile(string const& path, OldMessage const& views);

// Test seam: the write fails after the temporary file is written, before it replaces the file.
void failViewsWriteBeforeRenameForTesting(bool on);
