// Free functions over local files and directories: existence and size tests, creating and
// deleting directories and whole trees, copying and moving, the program's data directory.
// Failures log one "filetool: " line (or the named call) with the system's error text and
// return false; nothing here stops the program. Trees are walked without following symbolic
// links: a link is deleted, copied or measured as the link itself.
#pragma once

#include <cstdint>

#include "runtime/String.h"

constexpr uint64_t noFileSize = ~uint64_t(0);

// A file or a directory (a link counts as what it names).
bool fileExists(string const& path);
bool isDirectory(string const& path);
// True for a symbolic link itself, whatever it points to.
bool isSymlink(string const& path);
// The size of a file; noFileSize when it cannot be read.
uint64_t fileSize(string const& path);
// A file's size, or the sum over a directory's tree; links count 0.
uint64_t treeSize(string const& path);

[[nodiscard]] bool setCurrentDirectory(string const& path);
// The working directory with a trailing separator, or empty.
string currentDirectory();

// One directory; true also when the path already is a directory.
[[nodiscard]] bool createDirectory(string const& path);
// Every missing directory along the path.
[[nodiscard]] bool createDirectoryParents(string const& path);
// The program's directory + "data/", created on first use and remembered in the application
// context when there is one.
string dataDirectory();

// True when the file is gone (or never existed).
[[nodiscard]] bool deleteFile(string const& path);
// Deletes every entry of a directory; false for an empty path or when any entry stayed.
[[nodiscard]] bool clearDirectory(string const& path);
// True when the directory is gone.
[[nodiscard]] bool deleteDirectory(string const& path);
// A file, link or whole directory tree; a missing path counts as deleted.
[[nodiscard]] bool deleteNode(string const& path);
// One file, replacing the target.
[[nodiscard]] bool copyFile(string const& from, string const& to);
// A file, or a directory tree recursively.
[[nodiscard]] bool copyNode(string const& from, string const& to);
// A rename; across file systems a copy and a delete of the source.
[[nodiscard]] bool moveNode(string const& from, string const& to);
bool isDirectoryEmpty(string const& path);

// The mode a file the user makes gets: 0666 less the process's umask (read from the kernel's
// status of the process, so that the umask is never changed, even for a moment).
unsigned userFileMode();

// Opens a new file for writing: created exclusively with mode 0600, never through a link at
// its name, close-on-exec. -1 (errno set) when the name exists or cannot be made.
int createPrivateFile(string const& path);
