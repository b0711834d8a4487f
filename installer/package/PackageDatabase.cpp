// PackageManager's package database on the target: reading the installed set (kept package
// images and database directories), writing a package's record through the file set, and the
// package directory loader.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "installer/package/PackageRelations.h"
#include "installer/util/FdIo.h"
#include "runtime/FileStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The trailing slash matters here and in scheduleRoot: package names are appended directly.
const char* const packageDatabaseRoot = "/flash/var/pdb/";
const char* const scheduleRoot = "/ram/pdb/";

namespace {

constexpr const char* keptImagesDirectory = "/rw/pckg/.images/";

// The whole of a small database file; false when it cannot be opened or read.
bool readSmallFile(const string& path, string& out) {
  // The result is cleared even when the open fails. After a read error it can hold the part read
  // so far, so callers must go by the return value, not by the text.
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      ok = false;
    if (n <= 0)
      break;
    out.append(buffer, unsigned(n));
  }
  ::close(fd);
  return ok;
}

// Words of a database file, separated by blanks and line ends.
class WordReader {
 public:
  // Keeps a reference, not a copy: the text must outlive the reader and stay unchanged while words
  // are taken from it.
  explicit WordReader(const string& text) : text_(text) {}
  bool word(string& out) {
    while (at_ < text_.size() && isBlank(text_[at_]))
      ++at_;
    if (at_ >= text_.size())
      return false;
    const unsigned start = at_;
    while (at_ < text_.size() && !isBlank(text_[at_]))
      ++at_;
    out = text_.substr(start, at_ - start);
    return true;
  }
  // The first character must be a digit because strtoull would accept "-1" and wrap it.
  // "4294967295" passes, "4294967296" and "12x" fail. On failure the target keeps its old value,
  // but the word is consumed.
  bool number(uint32_t& out) {
    string text;
    if (!word(text) || text.empty() || text[0] < '0' || text[0] > '9')
      return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(text.c_str(), &end, 10);
    if (*end || errno || value > 0xFFFFFFFFull)
      return false;
    out = uint32_t(value);
    return true;
  }
  bool signedNumber(int32_t& out) {
    string text;
    if (!word(text) || text.empty())
      return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    if (*end || errno || value < -0x80000000ll || value > 0x7FFFFFFFll)
      return false;
    out = int32_t(value);
    return true;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  const string& text_;
  unsigned at_ = 0;
};

// An entry list file ("deps", "conflicts", "provides"): false when an entry lacks a number.
bool readEntryFile(const string& path, vector<PackageEntry>& list, bool withPreference) {
  list.clear();
  string text;
  if (!readSmallFile(path, text))
    return true;  // a missing list is an empty one
  WordReader words(text);
  // Each round starts from a fresh entry, so no field carries over from the one before. On a
  // broken entry the list keeps those already read.
  for (PackageEntry entry; words.word(entry.name); entry = PackageEntry()) {
    if (!words.number(entry.minVersion) || !words.number(entry.maxVersion))
      return false;
    if (withPreference && !words.signedNumber(entry.preference))
      return false;
    list.push_back(entry);
  }
  return true;
}

// Drops the line end, so that the "auto\n" written by writeMeta compares equal to "auto" in
// readDatabase.
string firstLine(const string& text) {
  const unsigned end = text.find('\n');
  return end == string::npos ? text : text.substr(0, end);
}

// Writes the format readEntryFile reads, one entry per line; both sides must agree on
// withPreference. The longest number text, " 4294967295 4294967295 -2147483648\n", takes 35
// characters and the terminator, so it fits the buffer.
void appendEntries(string& text, const vector<PackageEntry>& list, bool withPreference) {
  char numbers[48];
  for (const PackageEntry& entry : list) {
    text += entry.name;
    if (withPreference)
      snprintf(numbers, sizeof numbers, " %u %u %d\n", entry.minVersion, entry.maxVersion, entry.preference);
    else
      snprintf(numbers, sizeof numbers, " %u %u\n", entry.minVersion, entry.maxVersion);
    text += numbers;
  }
}

// Reads a kept package image (a single package or a bundle with its members) into `out`.
void readKeptImage(const string& path, InstalledPackage* package, vector<InstalledPackage*>& out) {
  ifstream file(path.c_str(), ios::binary);
  if (!file.is_open()) {
    out.push_back(package);
    return;
  }
  PackageReader reader(file, false);
  reader.setWantedTypes({PART_BUNDLE_HEADER, PART_PACKAGE_HEADER, PART_TEXT_A, PART_NOTE, PART_DEPENDS,
                         PART_PROVIDES, PART_CONFLICTS});
  const int type = reader.nextPart();
  if ((type == PART_PACKAGE_HEADER || type == PART_BUNDLE_HEADER) && readPackageHeader(*package, reader) &&
      package->isBundle) {
    out.push_back(package);
    // A bundle's members follow its header. The loop ends at the first part that is not a package
    // header; a broken member ends it too, and the members read before it are kept.
    while (reader.currentType() == PART_PACKAGE_HEADER) {
      InstalledPackage* member = new InstalledPackage;
      if (!readPackageHeader(*member, reader)) {
        delete member;
        break;
      }
      // Minimum and maximum are both the bundle's version, so the reference means exactly this
      // bundle and displayName can print its version.
      member->bundleRef.name = package->name;
      member->bundleRef.minVersion = package->version;
      member->bundleRef.maxVersion = package->version;
      out.push_back(member);
    }
    return;
  }
  out.push_back(package);
}

}  // namespace

// For "foo" this gives "/flash/var/pdb/foo/", or "./flash/var/pdb/foo/" when root-relative.
// Callers append file names directly to the final slash.
string packageDbPath(const string& name, bool rootRelative) {
  string path(rootRelative ? "." : "");
  path += packageDatabaseRoot;
  path += name;
  path += "/";
  return path;
}

// A package name becomes one directory name in database paths, so a slash or ".." would lead out
// of the database. The cast matters where char is signed: without it bytes from 0x80 up would be
// negative and be refused as control characters.
bool isSafePackageName(const string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name)
    if (c == '/' || uint8_t(c) < 0x20 || uint8_t(c) == 0x7F)
      return false;
  return true;
}

// Completes a package from its database directory. Version 0 means that no image supplied a
// header, so the description comes from the text files; otherwise that part is skipped. The
// enabled or disabled state and the schedule are read in both cases. An unreadable version or a
// malformed entry list does not stop the reading but schedules the package for removal.
void PackageManager::readDatabase(InstalledPackage& package) {
  const string directory = packageDbPath(package.name);
  string text;
  if (package.version == 0) {
    if (!readSmallFile(directory + "version", text))
      text.clear();
    WordReader version(text);
    if (!version.number(package.version) || !version.number(package.buildTime))
      package.state = ACTION_UNINSTALL;
    if (!readEntryFile(directory + "deps", package.depends, false) ||
        !readEntryFile(directory + "conflicts", package.conflicts, false) ||
        !readEntryFile(directory + "provides", package.provides, true))
      package.state = ACTION_UNINSTALL;
    // Reached only when no image described the package. A record that still names a bundle is then
    // scheduled for removal; the file holds just the name, so both version bounds stay 0.
    if (readSmallFile(directory + "bundle", text)) {
      WordReader words(text);
      string name;
      if (words.word(name)) {
        package.bundleRef = PackageEntry();
        package.bundleRef.name = name;
        package.state = ACTION_UNINSTALL;
      }
    }
    // writeMeta writes no "files" for a bundle, so its absence is what marks one here.
    if (!readSmallFile(directory + "files", text)) {
      package.isBundle = true;
    } else {
      // Paths are stored without their leading slash, which is put back here: "bin/sh\netc/rc"
      // gives "/bin/sh" and "/etc/rc". Empty lines are skipped, and the last line needs no line
      // end.
      for (unsigned at = 0; at < text.size();) {
        unsigned end = text.find('\n', at);
        if (end == string::npos)
          end = text.size();
        if (end > at) {
          string path = text[at] == '/' ? string() : string("/");
          path.append(text, at, end - at);
          package.files.insert(path);
        }
        at = end + 1;
      }
    }
  }
  package.userForced = false;
  // "disabled" wins when both files exist. Any first line other than "auto" counts as the user's
  // choice.
  if (readSmallFile(directory + "disabled", text)) {
    package.disabled = true;
    package.userForced = firstLine(text) != "auto";
  } else if (readSmallFile(directory + "enabled", text)) {
    package.userForced = true;
  }
  if (!isPlaceholder(package)) {
    string path(scheduleRoot);
    path += package.name;
    path += "/schedule";
    // Read last, so a scheduled action replaces a removal decided above. A missing file or an
    // unknown word leaves the state as it is.
    if (readSmallFile(path, text)) {
      WordReader words(text);
      string action;
      (void)words.word(action);
      if (action == "uninstall") {
        package.state = ACTION_UNINSTALL;
      } else if (action == "enable") {
        package.state = ACTION_ENABLE;
        package.userForced = true;
      } else if (action == "disable") {
        package.state = ACTION_DISABLE;
        package.userForced = true;
      }
    }
  }
}

// Builds the installed set in a fixed order: images in the database directories, then separately
// kept images, then the text files for what was found, and last the directories still without a
// package. Quiet mode is set before anything can warn. When the database root cannot be opened,
// the set gets nothing, not even from the kept images.
void PackageManager::openRepository(bool quiet, const string& architecture) {
  quiet_ = quiet;
  architecture_ = architecture;
  DIR* directory = opendir(packageDatabaseRoot);
  if (!directory) {
    warning("could not open repo");
    return;
  }
  vector<string> names;
  while (struct dirent* entry = readdir(directory))
    if (entry->d_name[0] != '.')
      names.push_back(string(entry->d_name));
  closedir(directory);
  for (const string& name : names) {
    InstalledPackage* package = new InstalledPackage;
    package->name = name;
    vector<InstalledPackage*> read;
    readKeptImage(packageDbPath(name) + "image", package, read);
    for (InstalledPackage* p : read)
      addInstalled(p);
  }
  if (DIR* images = opendir(keptImagesDirectory)) {
    vector<string> files;
    while (struct dirent* entry = readdir(images))
      if (entry->d_name[0] != '.')
        files.push_back(string(entry->d_name));
    closedir(images);
    for (const string& file : files) {
      InstalledPackage* package = new InstalledPackage;
      vector<InstalledPackage*> read;
      readKeptImage(string(keptImagesDirectory) + file, package, read);
      for (InstalledPackage* p : read) {
        // The name comes from the image itself and goes into database paths next, so it is checked
        // first. An image that could not be read leaves the name empty and is dropped here as
        // well.
        if (isSafePackageName(p->name))
          addInstalled(p);
        else
          delete p;
      }
    }
  }
  // Runs after both image passes, so that bundle members also get their state from their own
  // database directories.
  for (InstalledPackage* package : installed_)
    readDatabase(*package);
  for (const string& name : names) {
    // A directory can be missing from the set when its image's header gave the package another
    // name; it is then read from its text files alone.
    if (findInstalled(name))
      continue;
    InstalledPackage* package = new InstalledPackage;
    package->name = name;
    readDatabase(*package);
    addInstalled(package);
  }
}

// Puts the package's record into the file set. Opaque packages and those with header flag bit 1
// get only the enabled or disabled state. After a failed write it returns at once, and what was
// added before stays in the set for the caller to discard.
bool PackageManager::writeMeta(InstalledPackage& package, FileSet& set, bool rootRelative) {
  const string directory = packageDbPath(package.name, rootRelative);
  const string display = displayName(package);
  if (!package.opaque && !(package.headerFlags & 2)) {
    char line[32];
    snprintf(line, sizeof line, "%u %u\n", package.version, package.buildTime);
    if (!writeDatabaseFile(set, directory + "version", string(line), 32, display, "meta/version"))
      return false;
    string text;
    appendEntries(text, package.depends, false);
    if (!writeDatabaseFile(set, directory + "deps", text, 1024, display, "meta/deps"))
      return false;
    if (!package.provides.empty()) {
      text.clear();
      appendEntries(text, package.provides, true);
      if (!writeDatabaseFile(set, directory + "provides", text, 1024, display, "meta/provides"))
        return false;
    }
    if (!package.conflicts.empty()) {
      text.clear();
      appendEntries(text, package.conflicts, false);
      if (!writeDatabaseFile(set, directory + "conflicts", text, 1024, display, "meta/conflicts"))
        return false;
    }
    if (!package.bundleRef.name.empty()) {
      text = package.bundleRef.name;
      text += "\n";
      if (!writeDatabaseFile(set, directory + "bundle", text, 16, display, "meta/bundle"))
        return false;
    } else {
      // A leftover file from an earlier installation within a bundle would make readDatabase tie
      // the package to that bundle and schedule its removal.
      markRemove(set, directory + "bundle");
    }
    if (!package.isBundle) {
      text.clear();
      for (const string& path : package.files) {
        // Drops the leading slash that readDatabase adds again: "/bin/sh" is stored as "bin/sh".
        text.append(path, path[0] == '/' ? 1 : 0, string::npos);
        text += "\n";
      }
      if (!writeDatabaseFile(set, directory + "files", text, 4096, display, "meta/files"))
        return false;
    }
  }
  if (package.disabled) {
    if (!writeDatabaseFile(set, directory + "disabled", string(package.userForced ? "user\n" : "auto\n"), 8,
                           display, "meta/disabled"))
      return false;
  } else {
    markRemove(set, directory + "disabled");
  }
  // Together the two files encode both flags: "disabled" holds "user" or "auto", "enabled" exists
  // only for a user's choice, and a package enabled by default has neither. The unused file is
  // marked for removal so that an old state cannot survive.
  if (!package.disabled && package.userForced) {
    if (!writeDatabaseFile(set, directory + "enabled", string("user\n"), 8, display, "meta/enabled"))
      return false;
  } else {
    markRemove(set, directory + "enabled");
  }
  return true;
}

bool PackageManager::writeDatabaseFile(FileSet& set, const string& path, const string& text,
                                       unsigned estimate, const string& display, const char* what) {
  ofstream out;
  // Cleared so that an older error is not reported for this file; when the failed open leaves no
  // code, EIO stands in.
  errno = 0;
  makeTempFile(set, path, estimate, 0644, out);
  if (!out.is_open()) {
    reportWriteError(display, what, errno ? errno : EIO);
    return false;
  }
  const int error = writeAllTo(out.fd(), text.data(), text.size());
  out.close();
  if (error) {
    reportWriteError(display, what, error);
    return false;
  }
  return true;
}

void PackageManager::reportWriteError(const string& display, const char* path, int error) {
  // The parameter hides the method of the same name, hence the explicit this.
  if (error == ENOSPC)
    this->error("installation of %s failed: disk is too small", display.c_str());
  else if (error == EIO)
    this->error("installation of %s failed: disk error", display.c_str());
  else
    this->error("installation of %s failed: could not create %s: %s", display.c_str(), path, strerror(error));
}

// A bundle member is reported under the bundle's name and version; the temporary Package serves
// only to format them.
string PackageManager::displayName(const InstalledPackage& package) const {
  if (package.bundleRef.name.empty())
    return package.nameVersion();
  Package bundle;
  bundle.name = package.bundleRef.name;
  bundle.version = package.bundleRef.minVersion;
  return bundle.nameVersion();
}

// Appends to the list and leaves the new packages to the caller to delete. A directory that cannot
// be opened adds nothing and prints nothing; the order is whatever readdir gives.
void loadDirectory(PackageManager& manager, const char* directory, vector<PackageFile*>& out) {
  DIR* dir = opendir(directory);
  if (!dir)
    return;
  vector<string> names;
  while (struct dirent* entry = readdir(dir)) {
    const string name(entry->d_name);
    // The length check keeps size() - 4 from wrapping below zero, since sizes are unsigned.
    if (name.size() < 4 || name[0] == '.')
      continue;
    const string suffix = name.substr(name.size() - 4);
    if (suffix == ".ulm" || suffix == ".ubx")
      names.push_back(name);
  }
  closedir(dir);
  for (const string& name : names) {
    string path(directory);
    if (path.empty() || path[path.size() - 1] != '/')
      path += "/";
    path += name;
    PackageFile* package = new PackageFile;
    // A broken package is reported and left out, and the others still load.
    if (!loadPackageFile(*package, path.c_str())) {
      manager.error("broken package %s", name.c_str());
      delete package;
      continue;
    }
    out.push_back(package);
  }
}
