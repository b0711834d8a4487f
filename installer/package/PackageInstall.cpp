// PackageManager's installing: one package's files, signature check and record, package streams
// (single packages and bundles), and the removal of what an installed package put on the target.
// Every change goes into the caller's file set; nothing here writes a target file.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "installer/package/PackageRelations.h"
#include "installer/util/FdIo.h"
#include "runtime/FileStream.h"
#include "runtime/ZlibBuf.h"

#include <dirent.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned copyBlock = 16384;
constexpr unsigned skipBlock = 4096;
constexpr unsigned recordHeaderSize = 30;  // mode, 21 unread bytes, write flag, size, name length
constexpr uint16_t typeBits = 0xF000;
constexpr uint16_t regularFile = 0x8000;

PackageManager* theInstance = nullptr;

// The record's path as "/a/b/c": empty components and "." dropped. Empty when the path holds
// a NUL or a line end, climbs with "..", or names nothing; a package cannot write outside its
// root, nor put a line into its "files" record that a later uninstall would read as another
// path.
string cleanRecordPath(const char* bytes, unsigned length) {
  string clean;
  for (unsigned at = 0; at < length;) {
    unsigned end = at;
    while (end < length && bytes[end] != '/')
      ++end;
    const unsigned n = end - at;
    if (n == 2 && bytes[at] == '.' && bytes[at + 1] == '.')
      return string();
    if (n > 0 && !(n == 1 && bytes[at] == '.')) {
      for (unsigned i = at; i < end; ++i)
        if (bytes[i] == 0 || bytes[i] == '\n' || bytes[i] == '\r')
          return string();
      clean += "/";
      clean.append(bytes + at, n);
    }
    at = end + 1;
  }
  return clean;
}

// Whether a directory on the way from the root to the target is a symbolic link (a link in the
// target tree would carry the write out of it).
bool crossesLink(const string& root, const string& relative) {
  string at(root);
  for (unsigned slash = relative.find('/', 1); slash != string::npos; slash = relative.find('/', slash + 1)) {
    at = root;
    at.append(relative, 0, slash);
    struct stat status;
    if (lstat(at.c_str(), &status) != 0)
      return false;  // nothing below a missing directory exists yet
    if (S_ISLNK(status.st_mode))
      return true;
  }
  return false;
}

bool readExactly(istream& in, char* into, unsigned n) {
  in.read(into, n);
  return in.gcount() == n;
}

bool skipBytes(istream& in, uint64_t n) {
  char block[4096];
  while (n > 0) {
    const unsigned want = n < sizeof block ? unsigned(n) : unsigned(sizeof block);
    if (!readExactly(in, block, want))
      return false;
    n -= want;
  }
  return true;
}

string withoutSlash(const string& directory) {
  return directory.size() > 1 && directory[directory.size() - 1] == '/'
             ? directory.substr(0, directory.size() - 1)
             : directory;
}

}  // namespace

PackageManager& PackageManager::instance() {
  if (!theInstance)
    theInstance = new PackageManager;
  return *theInstance;
}

void PackageManager::destroyInstance() {
  delete theInstance;
  theInstance = nullptr;
}

void PackageManager::setVerificationKey(const uint8_t key[32]) {
  memcpy(key_, key, 32);
  haveKey_ = true;
}

void PackageManager::prepareReader(PackageReader& reader) const {
  if (haveKey_)
    reader.setVerificationKey(key_);
}

bool PackageManager::databaseUsable(FileSet& set, const string& directory) {
  const string path = withoutSlash(directory);
  if (FileAction* pending = set.entries.get(path)) {
    if (pending->code != FILE_DELETE)
      return false;
    set.entries.erase(path);
    // The directory stays, so what the old record held there goes file by file: a new record
    // that lacks a file (no provides any more) must not inherit the old one.
    if (DIR* dir = opendir(path.c_str())) {
      vector<string> names;
      while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
          names.push_back(string(entry->d_name));
      closedir(dir);
      for (const string& name : names)
        if (!set.entries.get(directory + name))
          markRemove(set, directory + name);
    }
  }
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT;
  return S_ISDIR(status.st_mode);
}

void PackageManager::uninstallInto(InstalledPackage* package, FileSet& set) {
  for (const string& path : package->files) {
    string target("/flash");
    target += path;
    markRemove(set, target);
  }
  const string directory = packageDbPath(package->name);
  markRemove(set, directory + "image");
  markRemove(set, withoutSlash(directory));
  if (package->headerFlags & 1) {
    struct stat status;
    if (lstat("/flash/bootimage", &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1)
      markRemove(set, string("/flash/bootimage"));
  }
  for (unsigned i = 0; i < installed_.size(); ++i) {
    if (installed_[i] == package) {
      installed_.erase(installed_.begin() + i);
      break;
    }
  }
  delete package;
}

bool PackageManager::extractFiles(InstalledPackage& package, FileSet& set, PackageReader& reader,
                                  bool rootRelative, const string& display, const string& status) {
  inflate_istream files(reader, false);
  string root(rootRelative ? "." : "/flash");
  string prefix;
  if (package.disabled) {
    prefix = "/x/";
    prefix += package.name;
  }
  static char block[copyBlock];
  for (;;) {
    uint8_t head[recordHeaderSize];
    files.read(reinterpret_cast<char*>(head), recordHeaderSize);
    const unsigned got = files.gcount();
    if (got == 0 && files.inflater()->finished())
      return true;
    if (got != recordHeaderSize)
      break;
    const uint16_t mode = loadLe16(head);
    const uint32_t size = loadLe32(head + 24);
    const uint16_t nameLength = loadLe16(head + 28);
    char name[65536];
    if (!readExactly(files, name, nameLength))
      break;
    if ((mode & typeBits) != regularFile || head[23] != 0) {
      if (!skipBytes(files, size))
        break;
      continue;
    }
    const string path = cleanRecordPath(name, nameLength);
    const string relative = prefix + path;
    if (path.empty() || crossesLink(root, relative)) {
      error("installation of %s failed: broken package (bad file path)", display.c_str());
      return false;
    }
    const string target = root + relative;
    ofstream out;
    errno = 0;
    makeTempFile(set, target, size, mode & 0x0FFF, out);
    if (!out.is_open()) {
      reportWriteError(display, target.c_str(), errno ? errno : EIO);
      return false;
    }
    package.files.insert(relative);
    for (uint32_t left = size; left > 0;) {
      const unsigned want = left < copyBlock ? left : copyBlock;
      if (!readExactly(files, block, want)) {
        error("installation of %s failed: broken package (file data cut short)", display.c_str());
        return false;
      }
      if (const int failure = writeAllTo(out.fd(), block, want)) {
        reportWriteError(display, target.c_str(), failure);
        return false;
      }
      left -= want;
    }
    // Writing clears set-id bits unless the writer may keep them: the bits go on last.
    (void)fchmod(out.fd(), mode & 0x0FFF);
    out.close();
    showProgress(status, reader);
  }
  // A cut record, a record past the end of the data, or data the inflater refused (bad
  // checksum, truncation): the package cannot be trusted whatever its signature says.
  error("installation of %s failed: broken package (file data damaged or cut short)", display.c_str());
  return false;
}

bool PackageManager::installPackage(InstalledPackage& package, FileSet& set, PackageReader& reader,
                                    bool rootRelative) {
  const string display = displayName(package);
  string status("installing ");
  if (package.disabled && package.bundleRef.name.empty())
    status += " (disabled) ";
  status += display;
  showProgress(status, reader);
  const bool newForm = reader.isNewForm();
  if (!isSafePackageName(package.name)) {
    error("installation of %s failed: bad package name", display.c_str());
    return false;
  }
  if (!newForm && !databaseUsable(set, packageDbPath(package.name, rootRelative))) {
    error("installation of %s failed: could not create %s: %s", display.c_str(),
          withoutSlash(packageDbPath(package.name, rootRelative)).c_str(), strerror(ENOTDIR));
    return false;
  }
  if (reader.currentType() == PART_OPAQUE) {
    char skipped[skipBlock];
    while (reader.bytesLeft() > 0) {
      const unsigned want = reader.bytesLeft() < skipBlock ? reader.bytesLeft() : skipBlock;
      if (!readExactly(reader, skipped, want))
        break;
      showProgress(status, reader);
    }
    reader.nextPart();
  }
  if (reader.currentType() == PART_FILES) {
    const bool keepBootImage = getenv("bootimage") && (package.headerFlags & 1) && !rootRelative;
    if (!keepBootImage && !extractFiles(package, set, reader, rootRelative, display, status))
      return false;
    reader.nextPart();
  }
  // The reason goes into the line: a quiet install (the remote driver package) has only this
  // line to tell a stream that ends early from one whose signature does not match.
  if (reader.currentType() != PART_SIGNATURE) {
    error("installation of %s failed: broken package (no signature: the stream ends early)", display.c_str());
    return false;
  }
  if (!reader.verifyTrailer()) {
    error("installation of %s failed: broken package (bad signature)", display.c_str());
    return false;
  }
  if (!newForm && !writeMeta(package, set, rootRelative))
    return false;
  if ((package.headerFlags & 1) && !rootRelative) {
    ofstream marker;
    errno = 0;
    makeTempFile(set, string("/flash/UPGRADED"), 0, 0644, marker);
    if (!marker.is_open()) {
      reportWriteError(display, "/flash/UPGRADED", errno ? errno : EIO);
      return false;
    }
  }
  if (package.bundleRef.name.empty())
    info("installed %s%s", package.disabled ? "(disabled) " : "", package.nameVersion().c_str());
  return true;
}

int PackageManager::installStream(FileSet& set, istream& stream, unsigned flags,
                                  const PackageSelection& selection, streambuf* copy, string& databasePath,
                                  bool& bootImage) {
  databasePath.clear();
  bootImage = false;
  PackageReader reader(stream, true, copy);
  prepareReader(reader);
  reader.setWantedTypes({PART_PACKAGE_HEADER, PART_BUNDLE_HEADER, PART_BUNDLE_MEMBERS, PART_ARCHITECTURE,
                         PART_DEPENDS, PART_PROVIDES, PART_CONFLICTS, PART_OPAQUE, PART_FILES,
                         PART_SIGNATURE});
  const int type = reader.nextPart();
  if (type == PART_BUNDLE_HEADER)
    return installBundle(set, reader, flags, selection, databasePath, bootImage);
  if (type != PART_PACKAGE_HEADER) {
    error("installation of %s failed: broken package", "package stream");
    return STREAM_BROKEN;
  }
  int status = STREAM_BROKEN;
  (void)installOne(set, reader, flags, selection, nullptr, databasePath, bootImage, status);
  return status;
}

InstalledPackage* PackageManager::installOne(FileSet& set, PackageReader& reader, unsigned flags,
                                             const PackageSelection& selection,
                                             const InstalledPackage* bundle, string& databasePath,
                                             bool& bootImage, int& status) {
  status = STREAM_BROKEN;
  InstalledPackage* package = new InstalledPackage;
  if (!readPackageHeader(*package, reader)) {
    error("installation of %s failed: broken package",
          package->name.empty() ? "package stream" : package->nameVersion().c_str());
    delete package;
    return nullptr;
  }
  if (!isSafePackageName(package->name)) {
    error("installation of %s failed: bad package name", "package stream");
    delete package;
    return nullptr;
  }
  if (package->opaque)
    databasePath = packageDbPath(package->name);
  const unsigned chooseFlags = bundle ? 255u : flags | CHOOSE_QUIET_CONFLICT;
  unsigned result = choosePackages(*package, chooseFlags);
  if (const bool* disabled = selection.get(package->name)) {
    package->disabled = *disabled;
    package->userForced = true;
  }
  if (result & CHOSEN_CONFLICT) {
    result &= ~unsigned(CHOSEN_CONFLICT);
    package->disabled = true;
  }
  // A member the bundle stream lists but the selection does not name is held back by a
  // placeholder: it is installed disabled.
  if (bundle) {
    for (const InstalledPackage* other : installed_) {
      if (!isPlaceholder(*other))
        continue;
      for (const PackageEntry& entry : other->conflicts)
        if (entry.name == package->name)
          package->disabled = true;
    }
  }
  if (result & (~chooseFlags | CHOSEN_SAME)) {
    InstalledPackage* installed = findInstalled(package->name);
    if (bundle) {
      while (reader.currentType() != PART_PACKAGE_HEADER && reader.currentType() != -1)
        reader.nextPart();
      status = STREAM_INSTALLED;
      delete package;
      return installed;
    }
    if (installed && (flags & CHOOSE_QUIET_SAME)) {
      setStatus(string(78, ' '));
      setStatus(string());
      info("installed %s%s", package->disabled ? "(disabled) " : "", package->nameVersion().c_str());
      bootImage = (installed->headerFlags & 1) != 0;
      status = STREAM_INSTALLED;
      delete package;
      return installed;
    }
    delete package;
    if (result == CHOSEN_SAME && installed) {
      status = STREAM_INSTALLED;
      return installed;
    }
    status = STREAM_REFUSED;
    return nullptr;
  }
  if (bundle) {
    package->bundleRef.name = bundle->name;
    package->bundleRef.minVersion = bundle->version;
    package->bundleRef.maxVersion = bundle->version;
  }
  if (!reader.isNewForm())
    if (InstalledPackage* old = findInstalled(package->name))
      uninstallInto(old, set);
  if (!installPackage(*package, set, reader, false)) {
    delete package;
    return nullptr;
  }
  addInstalled(package);
  (void)applySchedule(set, 0);
  if ((package->headerFlags & 1) && getenv("bootimage"))
    bootImage = true;
  status = STREAM_INSTALLED;
  // The schedule may have removed it again (a bundle member whose bundle went); answer what
  // stands now.
  return findInstalled(package->name);
}

int PackageManager::installBundle(FileSet& set, PackageReader& reader, unsigned flags,
                                  const PackageSelection& selection, string& databasePath, bool& bootImage) {
  InstalledPackage* bundle = new InstalledPackage;
  if (!readPackageHeader(*bundle, reader)) {
    error("installation of %s failed: broken package",
          bundle->name.empty() ? "package stream" : bundle->nameVersion().c_str());
    delete bundle;
    return STREAM_BROKEN;
  }
  if (!isSafePackageName(bundle->name)) {
    error("installation of %s failed: bad package name", "package stream");
    delete bundle;
    return STREAM_BROKEN;
  }
  if (reader.currentType() == PART_OPAQUE) {
    databasePath = packageDbPath(bundle->name);
    reader.nextPart();
  }
  if (choosePackages(*bundle, flags) & ~flags) {
    delete bundle;
    return STREAM_REFUSED;
  }
  if (InstalledPackage* old = findInstalled(bundle->name))
    uninstallInto(old, set);
  if (!databaseUsable(set, packageDbPath(bundle->name)) || !writeMeta(*bundle, set, false)) {
    delete bundle;
    return STREAM_BROKEN;
  }
  addInstalled(bundle);
  const string bundleName = bundle->name;
  const uint32_t bundleVersion = bundle->version;
  vector<string> remembered;
  for (const InstalledPackage* package : installed_)
    if (package->bundleRef.name == bundleName)
      remembered.push_back(package->name);
  if (reader.currentType() == PART_BUNDLE_MEMBERS) {
    Package listed;
    // The member list reads as a depends list of a header-less package.
    if (!readEntryListPart(listed.depends, reader)) {
      error("installation of %s failed: broken package", bundle->nameVersion().c_str());
      return STREAM_BROKEN;
    }
    for (const PackageEntry& member : listed.depends) {
      if (selection.get(member.name))
        continue;
      InstalledPackage* placeholder = new InstalledPackage;
      placeholder->version = 0xFFFFFFFFu;
      placeholder->buildTime = 0xFFFFFFFFu;
      PackageEntry conflict;
      conflict.name = member.name;
      placeholder->conflicts.push_back(conflict);
      addInstalled(placeholder);
    }
    reader.nextPart();
  }
  unsigned installedMembers = 0;
  while (reader.currentType() == PART_PACKAGE_HEADER) {
    // The bundle may have left the set during a member's schedule; members still name it.
    InstalledPackage reference;
    reference.name = bundleName;
    reference.version = bundleVersion;
    int status = STREAM_BROKEN;
    InstalledPackage* member =
        installOne(set, reader, flags, selection, &reference, databasePath, bootImage, status);
    if (status == STREAM_BROKEN)
      return STREAM_BROKEN;
    // Each member ends with its own signature part; the next member's header follows it.
    if (reader.currentType() == PART_SIGNATURE)
      reader.nextPart();
    if (!member)
      continue;
    ++installedMembers;
    for (unsigned i = 0; i < remembered.size(); ++i) {
      if (remembered[i] == member->name) {
        remembered.erase(remembered.begin() + i);
        break;
      }
    }
  }
  if (installedMembers == 0)
    return STREAM_NO_MEMBER;
  for (const string& name : remembered)
    if (InstalledPackage* stale = findInstalled(name))
      stale->state = ACTION_UNINSTALL;
  (void)applySchedule(set, 0);
  setStatus(string());
  PackageEntry entry;
  entry.name = bundleName;
  entry.minVersion = bundleVersion;
  info("installed %s", entryText(entry).c_str());
  return STREAM_INSTALLED;
}
