// File routines shared by the router system's programs and carried by the installer: copying
// files and trees, package-file lookup under "/pckg", path normalisation, whole-file reads and
// writes.
#pragma once

#include "runtime/String.h"
#include "runtime/Vector.h"

namespace installer {

// Copies a regular file into `target`, created with the source's permission bits. An existing
// target is written over from its start and not truncated: a longer old file keeps its tail.
[[nodiscard]] bool copyFile(const string& source, const string& target);

// Names of configuration files the system treats specially: "*.backup", "*.json", and any name
// with ".sensitive." in it.
[[nodiscard]] bool isSpecialConfigName(const string& name);

[[nodiscard]] bool fileExists(const string& path);
[[nodiscard]] bool isDirectory(const string& path);

// The whole content; empty when the file cannot be opened (or read from the start).
string readFileToString(const string& path);

// Where a package's file lives: with `tryWritableAreas`, "/rw" + name or "/flash/" + name when
// present; then "/pckg/<entry><name>" for each package directory (or link) that has it; else the
// name itself. `name` is expected to begin with "/".
string findPackageFile(const string& name, bool tryWritableAreas);

// Every "/pckg/<entry><name>" that is a directory, then the name itself when it is one.
vector<string> findPackageDirectories(const string& name);

// True when the directory exists afterwards, made now (mode 0777 before the umask) or before.
[[nodiscard]] bool makeDirectory(const string& path);

// Copies a file or a whole directory tree; every entry is tried, false when any failed.
[[nodiscard]] bool copyTree(const string& source, const string& target);

// The non-empty pieces between separators ("a//b/" at '/' gives "a" and "b"). Unlike the
// runtime's ::splitString, which keeps empty pieces; argument lookup sees both, so call this one
// as installer::splitString.
vector<string> splitString(const string& text, char separator);

// Resolves "." and ".." without looking at the file system. "/a/./b/../c" gives "/a/c"; an empty
// path gives an empty result; a ".." with nothing before it fails (and leaves `out` alone).
[[nodiscard]] bool normalizePath(const string& path, string& out);

// Creates or truncates the file and writes the text; false when either step failed.
[[nodiscard]] bool writeStringToFile(const string& path, const string& text);

// Bytes compared over the common length, then the shorter text is smaller: <0, 0 or >0.
int compareText(string_view text, const char* other, unsigned length);

// The same routines below another root directory, so that tests can give them a tree of their
// own: `root` is put before "/rw", "/flash" and "/pckg".
string findPackageFileUnder(const string& root, const string& name, bool tryWritableAreas);
vector<string> findPackageDirectoriesUnder(const string& root, const string& name);

}  // namespace installer
