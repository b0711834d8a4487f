// Path texts of local files: joining, the parent and the last name, separator conversions and
// names made safe for the file system. Pure text work: nothing here touches the disk. Local
// paths use "/" as their separator.
#pragma once

#include "runtime/String.h"

constexpr char pathSeparator = '/';

// a followed by b; no separator is added.
string joinPath(string const& a, string const& b);
// The path with a separator added unless it already ends with one (an empty path stays empty).
string withTrailingBackslash(string const& path);
// Up to and including the last separator, ignoring one trailing separator of the input; empty
// for an empty path or one without a separator.
string parentDirectory(string const& path);
// After the last separator, ignoring one trailing separator; empty when there is none.
string baseName(string const& path);
// Every "/" replaced by "\", and the other way round.
string toWindowsPath(string const& path);
string toUnixPath(string const& path);
// Bytes below 0x20 and \ / : * ? " < > | replaced by "-" (bytes of 0x80 and above stay, so
// UTF-8 names keep their letters); "." becomes "-" and ".." becomes "--".
string safeFileName(string const& name);
