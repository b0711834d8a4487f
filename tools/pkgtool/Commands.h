// pkgtool's commands that live outside main.cpp: entry lists for `build`, and the package
// decisions (`menu`, `order`) run on real package files.
#pragma once

#include "runtime/String.h"

// "%NAME[:MIN[:MAX[:PREF]]][,...]" (after the part's "TYPE=") as the data of an entry-list part
// (depends, provides, conflicts, bundle members). False on a malformed list or a name over 16 bytes.
[[nodiscard]] bool entryListData(const char* spec, string& out);

// pkgtool menu DIR: the package menu on the directory's package files on this terminal; prints
// the ordered selection (one name-version a line) after "i", nothing after "q" (exit 1).
int menuCommand(int argc, char** argv);

// pkgtool order FILE...: the order the installer would install the files in.
int orderCommand(int argc, char** argv);
