// tar archives, plain or gzip-compressed: packing files and directory trees into one, and
// unpacking one into a directory. Both report progress as "<n>% complete" texts and log their
// failures ("Tar <archive>: ", "Untar <archive>: "); neither stops the program.
//
// Unpacking is a parser of outside input. It writes only below the destination: absolute names
// and names with a ".." component are refused, links in the archive are never made, and no
// path is followed through a link. A file appears under its name only once its data arrived
// whole; the archive must end with its zero blocks, and a compressed one must pass its CRC-32
// and length check. On a failure what was unpacked before it stays.
#pragma once

#include "base/Function.h"
#include "runtime/Streambuf.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

using TarProgress = function<void(string const&)>;

// Packs each path (a file or a whole tree; links are skipped) into a new archive, replacing an
// old one, names relative to each path's parent directory. A failure deletes the archive.
[[nodiscard]] bool tarCreate(vector<string> const& paths, string const& archive, bool compress,
                             TarProgress const& progress);

// Unpacks an archive file into the destination directory.
[[nodiscard]] bool tarExtract(string const& archive, string const& destination, bool compressed,
                              TarProgress const& progress);

// Unpacks the uncompressed tar data that source yields; logName names it in log lines. The
// archive reader under tarExtract, open to tests and the fuzzer.
[[nodiscard]] bool tarExtractStream(streambuf* source, string const& logName, string const& destination);
