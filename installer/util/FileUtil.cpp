// File routines (see FileUtil.h). Plain files only: these never touch devices or mounts, so they
// go straight to the C library rather than through the installer's system layer.
#include "installer/util/FileUtil.h"
#include "installer/util/FdIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace installer {
namespace {

// Copies, reads and writes plain files, and finds files and directories that may lie inside a
// package under "/pckg". The lookups list the package directory afresh on each call and test one
// candidate path per package, in the order the directory returns them. Failures come back as
// false, an empty result or the unchanged name, without the reason. The copying and reading
// functions move data in pieces of this size.
constexpr size_t blockSize = 4096;

bool endsWith(const string& name, const char* suffix) {
  unsigned n = static_cast<unsigned>(std::strlen(suffix));
  // The length test comes first, because the subtraction would otherwise point before the start of
  // the name.
  return name.size() >= n && std::memcmp(name.data() + name.size() - n, suffix, n) == 0;
}

// The entries of a package directory: names not starting with "." that are directories or
// symbolic links (which the system uses for packages kept elsewhere).
vector<string> packageEntries(const string& packageRoot) {
  vector<string> entries;
  DIR* directory = ::opendir(packageRoot.c_str());
  if (!directory)
    return entries;
  while (struct dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.')
      continue;
    struct stat status {};
    string path = packageRoot + "/" + entry->d_name;
    // lstat looks at the link itself, so a link whose target is missing is listed too; the callers
    // then test the full path.
    if (::lstat(path.c_str(), &status) == 0 && (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode)))
      entries.push_back(string(entry->d_name));
  }
  ::closedir(directory);
  return entries;
}

// "<root>/pckg/<entry><name>", cut like the fixed 256-byte buffer the layout was made for.
string packagePath(const string& root, const string& entry, const string& name) {
  // The name follows the entry directly and must bring its own slash: "ppp" and "/etc/x" give
  // "/pckg/ppp/etc/x". The root is added after the cut and does not count towards the 255
  // characters.
  char path[256];
  std::snprintf(path, sizeof path, "/pckg/%s%s", entry.c_str(), name.c_str());
  return root + path;
}

}  // namespace

// Copies one regular file, following a link at the source. A false result can leave an empty or
// partial target behind, because the target is created before the source is opened and is not
// removed on failure.
bool copyFile(const string& source, const string& target) {
  struct stat status {};
  if (::stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  // Takes over the twelve permission bits, set-user-ID and its kin included; for a new file the
  // process's umask still applies.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, status.st_mode & 0xFFF);
  if (out < 0)
    return false;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    ::close(out);
    return false;
  }
  bool ok = true;
  char buffer[blockSize];
  for (;;) {
    ssize_t got = readRetrying(in, buffer, sizeof buffer);
    if (got == 0)
      break;
    if (got < 0 || !writeAll(out, buffer, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  ::close(out);
  return ok;
}

bool isSpecialConfigName(const string& name) {
  // The length limits let a name consisting of nothing but the suffix count, such as ".json" with
  // its 5 characters.
  return (name.size() > 6 && endsWith(name, ".backup")) || (name.size() > 4 && endsWith(name, ".json")) ||
         name.find(".sensitive.") != string::npos;
}

bool fileExists(const string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool isDirectory(const string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A missing file and an empty one both give an empty string, and a read error returns what was
// read up to then.
string readFileToString(const string& path) {
  string content;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return content;
  char buffer[blockSize];
  for (;;) {
    ssize_t got = readRetrying(fd, buffer, sizeof buffer);
    if (got <= 0)
      break;
    content.append(buffer, static_cast<unsigned>(got));
  }
  ::close(fd);
  return content;
}

// The first hit wins: the writable areas if asked for, then the packages. Without a hit the name
// comes back as given, without the root and without a check that it exists.
string findPackageFileUnder(const string& root, const string& name, bool tryWritableAreas) {
  if (tryWritableAreas) {
    string writable = root + "/rw" + name;
    if (fileExists(writable))
      return writable;
    string flash = root + "/flash/" + name;
    if (fileExists(flash))
      return flash;
  }
  for (const string& entry : packageEntries(root + "/pckg")) {
    string path = packagePath(root, entry, name);
    if (fileExists(path))
      return path;
  }
  return name;
}

string findPackageFile(const string& name, bool tryWritableAreas) {
  return findPackageFileUnder(string(), name, tryWritableAreas);
}

vector<string> findPackageDirectoriesUnder(const string& root, const string& name) {
  vector<string> directories;
  for (const string& entry : packageEntries(root + "/pckg")) {
    string path = packagePath(root, entry, name);
    if (isDirectory(path))
      directories.push_back(path);
  }
  // The plain path comes last, after the packages, and is not placed under root.
  if (isDirectory(name))
    directories.push_back(name);
  return directories;
}

vector<string> findPackageDirectories(const string& name) {
  return findPackageDirectoriesUnder(string(), name);
}

bool makeDirectory(const string& path) {
  // An existing directory counts as success, also through a link; missing parents are not created.
  return ::mkdir(path.c_str(), 0777) == 0 || isDirectory(path);
}

bool copyTree(const string& source, const string& target) {
  if (!isDirectory(source))
    return copyFile(source, target);
  if (!makeDirectory(target))
    return false;
  DIR* directory = ::opendir(source.c_str());
  if (!directory)
    return false;
  // Collected first: copying into a target inside the source must not feed the walk.
  vector<string> names;
  while (struct dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(string(entry->d_name));
  }
  ::closedir(directory);
  bool ok = true;
  // One failed entry makes the result false, but the others are still copied.
  for (const string& name : names)
    if (!copyTree(source + "/" + name, target + "/" + name))
      ok = false;
  return ok;
}

vector<string> splitString(const string& text, char separator) {
  vector<string> pieces;
  unsigned start = 0;
  while (start <= text.size()) {
    unsigned at = text.find(separator, start);
    if (at == string::npos)
      at = text.size();
    // Drops empty pieces, so "/a//b/" gives "a" and "b".
    if (at > start)
      pieces.push_back(string(text.data() + start, at - start));
    start = at + 1;
  }
  return pieces;
}

// Gives an absolute path without "." and "..": "a/./b/../c" becomes "/a/c", and "a/.." becomes
// "/". An empty path stays empty. A ".." that would climb above the root returns false and leaves
// out unchanged.
bool normalizePath(const string& path, string& out) {
  if (path.empty()) {
    out = string();
    return true;
  }
  vector<string> kept;
  for (const string& component : installer::splitString(path, '/')) {
    if (component == ".")
      continue;
    if (component == "..") {
      if (kept.empty())
        return false;
      kept.erase(kept.end() - 1);
      continue;
    }
    kept.push_back(component);
  }
  string result;
  for (const string& component : kept) {
    result += "/";
    result += component;
  }
  out = kept.empty() ? string("/") : result;
  return true;
}

bool writeStringToFile(const string& path, const string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  bool ok = writeAll(fd, text.data(), text.size());
  // The close comes first so that it happens even after a failed write; its own result counts
  // because some write errors are reported only then.
  return ::close(fd) == 0 && ok;
}

int compareText(string_view text, const char* other, unsigned length) {
  unsigned common = text.size() < length ? text.size() : length;
  int order = std::memcmp(text.data(), other, common);
  if (order != 0)
    return order;
  // With an equal common part the shorter text comes first: "ab" against "abc" gives -1.
  return text.size() < length ? -1 : text.size() > length ? 1 : 0;
}

}  // namespace installer
