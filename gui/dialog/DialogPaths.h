// The path rules of the file dialogs: splitting a proposed path into folder and name, adding the
// extension, checking a typed name and finding the first start folder. Text work only, except
// the start folder, which reads the user's folder settings.
#pragma once

#include "runtime/String.h"

// The folder before the last "/" (with it) and the name after it; no "/" leaves the folder empty.
void splitProposedPath(string const& path, string& folder, string& name);
// Whether the name ends with "." and the extension, compared without case ("DATA.CSV" has csv).
bool hasExtension(string const& name, string const& extension);
// The name with "." and the extension appended unless it already ends with them. Only the
// ending counts: "report.csv.bak" gets ".csv". An empty extension or "*" adds nothing.
string withExtension(string const& name, string const& extension);
// A name the user may type for a file: not empty, no "/", no NUL, not "." or "..".
bool isPlainFileName(string const& name);
// A path typed into a dialog's name field, absolute or relative to the folder (which ends with
// "/"), as an absolute path with "." and ".." taken out (lexically: ".." above "/" stays at "/").
// A trailing "/" is kept.
string resolveTypedPath(string const& folder, string const& typed);
// The folder a first dialog starts in: the user's desktop folder (XDG_DESKTOP_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs, or ~/.config/...) when it exists, else $HOME, else "/". Ends
// with "/".
string defaultStartFolder();
