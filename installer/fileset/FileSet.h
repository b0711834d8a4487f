// The file set of an installation: every change a package makes to the target (a file moved or
// written into place, a symbolic link, a deletion) is recorded here first and carried out only
// when the caller applies the set, or thrown away (temporaries deleted) when it discards it.
#pragma once

#include "runtime/FileStream.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"

#include <cstdint>

enum FileActionCode : int {
  FILE_MOVE = 0,       // text: the source path
  FILE_MOVE_TEMP = 1,  // text: a temporary made for this entry (deleted when replaced or discarded)
  FILE_SYMLINK = 3,    // text: the link's contents
  FILE_DELETE = 4,     // text: empty
};

struct FileAction {
  int code = FILE_DELETE;
  string text;
};

// Paths in unsigned byte order.
struct PathLess {
  bool operator()(const string& a, const string& b) const;
};

struct FileSet {
  map<string, FileAction, PathLess> entries;
  // Where temporaries go when the target's file system has no room: "/ram" in the installer.
  string fallbackDirectory{"/ram"};
};

// Trailing "/" removed, then the directory part as dirname(3) gives it ("." or "/" at the top).
string dirName(const string& path);
bool startsWith(const string& prefix, const string& path);
// mkdir 0777; when that fails other than with EEXIST, the parent is made first and mkdir tried
// once more.
void makeDirs(const string& path);

// Replaces an action already there; a replaced temporary is deleted at once.
void putAction(FileSet& set, const string& path, const FileAction& action);
void putMove(FileSet& set, const string& target, const string& source);
void putSymlink(FileSet& set, const string& link, const string& contents);
// A path that does not exist only loses its pending entry (nothing will be created there).
void markRemove(FileSet& set, const string& path);

// A temporary for the target's new content, placed on the target's file system when it has the
// expected size and 10 % more free, else in the fallback directory; mode 0 keeps mkstemp's
// permissions. Opens `out` on it (truncated, binary); the caller checks the stream.
void makeTempFile(FileSet& set, const string& target, uint64_t expectedSize, unsigned mode, ofstream& out);

// Carries the set out: the first path's move first (when given and pending), then deletions and
// links, then moves, each in path order. Failures are printed and the rest goes on. The set
// keeps its entries.
void applyFileSet(FileSet& set, const char* firstPath, bool spinner);
// Deletes every temporary of the set and empties it.
void discardFileSet(FileSet& set);
// The source (a regular file) copied onto the target with its permission bits.
[[nodiscard]] bool copyWithSpinner(const char* source, const char* target, bool spinner);

// The journal form, one line per entry: "U path", "L path contents", "M path source".
void printFileSet(const FileSet& set, ostream& out);
// False, the file untouched, for a set whose path or text is empty or holds a space or a line
// end (it would load back as other entries).
[[nodiscard]] bool saveJournal(const FileSet& set, const char* path);
// Puts the journal's entries into the set; false when the file cannot be opened or a line has
// too few words. An empty line ends the journal.
[[nodiscard]] bool loadJournal(FileSet& set, const char* path);
// Whether every move targets a path under "/flash".
bool allUnderFlash(const FileSet& set);

// Whether the file systems of the boot directory and of the target root keep at least 17 free
// blocks once the set is applied (deletions give their blocks back; moves from another device
// take the source's blocks and give back the replaced target's).
[[nodiscard]] bool roomCheck(const FileSet& set, const char* bootDirectory = "/flash/boot",
                             const char* rootDirectory = "/flash");
