// Local file and directory helpers (FileTool.h) over POSIX calls.
#include "common/files/FileTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/Text.h"
#include "common/files/DirectoryWalker.h"
#include "common/files/PathText.h"

namespace {

void logFailure(char const* what, string const& path) {
  cout << "filetool: " << what << logSafe(path) << ": " << getLastErrorText() << '\n';
}

bool writeAll(int fd, char const* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    bytes += w;
    n -= size_t(w);
  }
  return true;
}

// The path without one trailing separator, so that lstat looks at a link itself.
string trimmed(string const& path) {
  if (path.size() > 1 && path[path.size() - 1] == pathSeparator)
    return path.substr(0, path.size() - 1);
  return path;
}

}  // namespace

bool fileExists(string const& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(string const& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymlink(string const& path) {
  struct stat st;
  return ::lstat(trimmed(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

uint64_t fileSize(string const& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return noFileSize;
  return uint64_t(st.st_size);
}

uint64_t treeSize(string const& path) {
  struct stat st;
  if (::lstat(trimmed(path).c_str(), &st) != 0)
    return 0;
  if (S_ISREG(st.st_mode))
    return uint64_t(st.st_size);
  if (!S_ISDIR(st.st_mode))
    return 0;
  uint64_t total = 0;
  string dir = withTrailingBackslash(path);
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(dir, false);
  for (string name = walker->next(); !name.empty(); name = walker->next())
    total += treeSize(joinPath(dir, name));
  return total;
}

bool setCurrentDirectory(string const& path) {
  if (::chdir(path.c_str()) == 0)
    return true;
  cout << "SetCurrentDirectory: " << getLastErrorText() << '\n';
  return false;
}

string currentDirectory() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer))
    return string();
  return withTrailingBackslash(string(buffer));
}

bool createDirectory(string const& path) {
  if (::mkdir(path.c_str(), 0777) == 0)
    return true;
  if (errno == EEXIST && isDirectory(path))
    return true;
  logFailure("create directory ", path);
  return false;
}

bool createDirectoryParents(string const& path) {
  string prefix;
  unsigned start = 0;
  while (start <= path.size()) {
    unsigned end = path.find(pathSeparator, start);
    if (end == string::npos)
      end = path.size();
    prefix = path.substr(0, end);
    start = end + 1;
    // The root and doubled separators give empty components: nothing to make.
    if (end == 0 || path[end - 1] == pathSeparator)
      continue;
    char const* failure = nullptr;
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        failure = "): not a directory: ";
    } else if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && isDirectory(prefix))) {
      failure = "): could not create directory: ";
    }
    if (failure) {
      cout << "filetool: createDirectoryParents(" << logSafe(path) << failure << prefix << '\n';
      return false;
    }
  }
  return true;
}

bool deleteFile(string const& path) {
  if (::unlink(trimmed(path).c_str()) == 0 || errno == ENOENT)
    return true;
  cout << "delete file " << logSafe(path) << ": " << getLastErrorText() << '\n';
  return false;
}

bool clearDirectory(string const& path) {
  cout << "filetool: clearDirectory: " << logSafe(path) << '\n';
  if (path.empty())
    return false;
  string dir = withTrailingBackslash(path);
  bool ok = true;
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(dir, false);
  if (!walker->opened())
    return false;
  for (string name = walker->next(); !name.empty(); name = walker->next()) {
    string full = joinPath(dir, name);
    struct stat st;
    bool directory = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!(directory ? deleteDirectory(full) : deleteFile(full)))
      ok = false;
  }
  return ok;
}

bool deleteDirectory(string const& path) {
  cout << "filetool: deleteDirectory: " << logSafe(path) << '\n';
  struct stat st;
  string bare = trimmed(path);
  if (::lstat(bare.c_str(), &st) != 0)
    return errno == ENOENT;
  // A link that stands where a directory was expected is removed, never followed.
  if (!S_ISDIR(st.st_mode))
    return deleteFile(bare);
  // An entry that could not be removed shows in the rmdir's failure.
  (void)clearDirectory(path);
  if (::rmdir(bare.c_str()) == 0)
    return true;
  cout << "remove directory " << logSafe(path) << ": " << getLastErrorText() << '\n';
  return false;
}

bool deleteNode(string const& path) {
  cout << "filetool: deleteNode " << logSafe(path) << '\n';
  struct stat st;
  if (::lstat(trimmed(path).c_str(), &st) != 0)
    return errno == ENOENT;
  return S_ISDIR(st.st_mode) ? deleteDirectory(path) : deleteFile(path);
}

bool copyFile(string const& from, string const& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    cout << "copy file: " << logSafe(from) << "->" << logSafe(to) << ": " << getLastErrorText() << '\n';
    if (in >= 0)
      ::close(in);
    return false;
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = writeAll(out, buffer, size_t(n));
  }
  if (out >= 0 && ::close(out) != 0)
    ok = false;
  if (!ok)
    cout << "copy file: " << logSafe(from) << "->" << logSafe(to) << ": " << getLastErrorText() << '\n';
  ::close(in);
  return ok;
}

bool copyNode(string const& from, string const& to) {
  struct stat st;
  if (::lstat(trimmed(from).c_str(), &st) != 0) {
    cout << "copy file: " << logSafe(from) << "->" << logSafe(to) << ": " << getLastErrorText() << '\n';
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    ssize_t n = ::readlink(trimmed(from).c_str(), target, sizeof target - 1);
    if (n < 0)
      return false;
    target[n] = 0;
    return ::symlink(target, trimmed(to).c_str()) == 0;
  }
  if (!S_ISDIR(st.st_mode))
    return copyFile(from, to);
  if (!createDirectory(to))
    return false;
  string source = withTrailingBackslash(from);
  string target = withTrailingBackslash(to);
  bool ok = true;
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(source, false);
  for (string name = walker->next(); !name.empty(); name = walker->next()) {
    if (!copyNode(joinPath(source, name), joinPath(target, name)))
      ok = false;
  }
  return ok;
}

bool moveNode(string const& from, string const& to) {
  string source = trimmed(from);
  string target = trimmed(to);
  if (::rename(source.c_str(), target.c_str()) == 0)
    return true;
  int error = errno;
  cout << "move file: " << getLastErrorText() << '\n';
  // Only a target in the way or another file system is worked around. Anything else (a missing
  // source, a directory moved into itself, a refused access) fails with both left alone: going
  // on dropped the target, or copied a tree into its own depths.
  bool inTheWay = error == EEXIST || error == ENOTEMPTY || error == EISDIR || error == ENOTDIR;
  struct stat st;
  if ((error != EXDEV && !inTheWay) || ::lstat(source.c_str(), &st) != 0)
    return false;
  if (inTheWay) {
    // rename refuses a directory over a file or over a non-empty directory: the move replaces
    // its target.
    if (!deleteNode(to))
      return false;
    if (::rename(source.c_str(), target.c_str()) == 0)
      return true;
    cout << "move file: " << getLastErrorText() << '\n';
    return false;
  }
  // Across file systems the copy is made beside the target and takes its place only when whole:
  // a copy that fails half-way leaves the target as it was.
  string staging = target + formatString(".zorv-move-%d", int(::getpid()));
  (void)deleteNode(staging);
  if (!copyNode(from, staging)) {
    (void)deleteNode(staging);
    return false;
  }
  if (::rename(staging.c_str(), target.c_str()) != 0 &&
      (!deleteNode(to) || ::rename(staging.c_str(), target.c_str()) != 0)) {
    cout << "move file: " << getLastErrorText() << '\n';
    (void)deleteNode(staging);
    return false;
  }
  return deleteNode(from);
}

bool isDirectoryEmpty(string const& path) {
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(path, false);
  return walker->next().empty();
}

unsigned userFileMode() {
  unsigned mask = 022;
  bool found = false;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
  }
  if (!found) {
    // Kernels before 4.7 do not tell: the umask is read by setting it back at once.
    mode_t old = ::umask(022);
    ::umask(old);
    mask = unsigned(old);
  }
  return 0666u & ~mask;
}

int createPrivateFile(string const& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
