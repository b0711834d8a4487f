// pkgtool's commands that live outside main.cpp: entry lists for `build`, and the package
// decisions (`menu`, `order`) run on real package files.
#pragma once

#include "runtime/String.h"

#include <cstdint>
#include <string>

// "%NAME[:MIN[:MAX[:PREF]]][,...]" (after the part's "TYPE=") as the data of an entry-list part
// (depends, provides, conflicts, bundle members). False on a malformed list or a name over 16 bytes.
[[nodiscard]] bool entryListData(const char* spec, string& out);

// pkgtool menu DIR: the package menu on the directory's package files on this terminal; prints
// the ordered selection (one name-version a line) after "i", nothing after "q" (exit 1).
int menuCommand(int argc, char** argv);

// pkgtool order FILE...: the order the installer would install the files in.
int orderCommand(int argc, char** argv);

// The files part of `build` (files=DIR): the directory's tree as zlib-compressed file records.
[[nodiscard]] bool filesPartData(const char* directory, string& out);

// pkgtool install --root DIR [--key KEYHEX] FILE...: the install child on each file, chrooted
// into DIR; exit 0 when every file was installed.
int installCommand(int argc, char** argv);

// 64 hex digits of little-endian bytes.
[[nodiscard]] bool parseKeyHex(const char* text, uint8_t out[32]);

// The whole file; false when it cannot be opened or read.
[[nodiscard]] bool readWholeFile(const char* path, std::string& out);
