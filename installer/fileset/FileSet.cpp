// The file set: recording changes and making temporaries (see FileSet.h).
#include "installer/fileset/FileSet.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Keeps pending changes in a map from target path to a single action, so a later change to a path
// replaces the earlier one. Recording goes through putAction, while markRemove drops the entry
// itself when the path does not exist. Temporaries are real files from the moment makeTempFile
// runs, and the set owns them: unless it is applied or discarded, they stay on disk.
bool PathLess::operator()(const string& a, const string& b) const {
  const unsigned shorter = a.size() < b.size() ? a.size() : b.size();
  // On a common prefix the shorter path sorts first, so "/a" precedes "/a/b".
  const int order = memcmp(a.data(), b.data(), shorter);
  return order != 0 ? order < 0 : a.size() < b.size();
}

string dirName(const string& path) {
  unsigned end = path.size();
  while (end > 1 && path[end - 1] == '/')
    --end;
  if (end == 1 && path[0] == '/')
    return string("/");
  // "/a/b//" is cut to "/a/b", then "/a/", then "/a".
  while (end > 0 && path[end - 1] != '/')
    --end;
  if (end == 0)
    return string(".");
  while (end > 1 && path[end - 1] == '/')
    --end;
  return string(path.data(), end);
}

bool startsWith(const string& prefix, const string& path) {
  return path.size() >= prefix.size() && memcmp(path.data(), prefix.data(), prefix.size()) == 0;
}

void makeDirs(const string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
    return;
  const string parent = dirName(path);
  // "/" and "." are their own parents, which ends the recursion.
  if (parent == path)
    return;
  makeDirs(parent);
  (void)mkdir(path.c_str(), 0777);
}

void putAction(FileSet& set, const string& path, const FileAction& action) {
  if (FileAction* old = set.entries.get(path)) {
    // The entry holds the temporary's name, so the file must go before the entry is overwritten.
    if (old->code == FILE_MOVE_TEMP)
      unlink(old->text.c_str());
    *old = action;
    return;
  }
  set.entries.insert(path, action);
}

void putMove(FileSet& set, const string& target, const string& source) {
  putAction(set, target, FileAction{FILE_MOVE, source});
}

void putSymlink(FileSet& set, const string& link, const string& contents) {
  putAction(set, link, FileAction{FILE_SYMLINK, contents});
}

void markRemove(FileSet& set, const string& path) {
  struct stat status;
  // lstat does not follow links, so a dangling link still counts as existing.
  if (lstat(path.c_str(), &status) != 0) {
    if (FileAction* old = set.entries.get(path)) {
      if (old->code == FILE_MOVE_TEMP)
        unlink(old->text.c_str());
      set.entries.erase(path);
    }
    return;
  }
  putAction(set, path, FileAction{FILE_DELETE, string()});
}

void makeTempFile(FileSet& set, const string& target, uint64_t expectedSize, unsigned mode, ofstream& out) {
  string directory = set.fallbackDirectory;
  if (expectedSize != 0) {
    // Climbs to the nearest ancestor statfs accepts, since the target's directory may not exist
    // yet.
    for (string at = dirName(target);; at = dirName(at)) {
      struct statfs info;
      if (statfs(at.c_str(), &info) == 0) {
        const uint64_t room = uint64_t(info.f_bsize) * uint64_t(info.f_bfree);
        // An expected size of 1000 needs more than 1100 bytes free.
        if (expectedSize + expectedSize / 10 < room)
          directory = at;
        break;
      }
      if (at == "/" || at == ".")
        break;
    }
  }
  string path(directory);
  path += "/tmpXXXXXX";
  // mkstemp replaces the X's in place, so path then holds the real name.
  const int fd = mkstemp(path.data());
  if (fd < 0)
    return;  // `out` stays closed: the caller reports the target
  close(fd);
  if (mode != 0)
    (void)chmod(path.c_str(), mode);
  // Recorded before opening, so a discard removes the file even if the open fails.
  putAction(set, target, FileAction{FILE_MOVE_TEMP, path});
  out.open(path.c_str(), ios::binary);
}

void discardFileSet(FileSet& set) {
  for (auto& entry : set.entries)
    if (entry.value.code == FILE_MOVE_TEMP)
      unlink(entry.value.text.c_str());
  set.entries.clear();
}

bool allUnderFlash(const FileSet& set) {
  // Links and deletions are ignored, and an empty set answers true.
  for (const auto& entry : set.entries)
    if ((entry.value.code == FILE_MOVE || entry.value.code == FILE_MOVE_TEMP) &&
        !startsWith(string("/flash"), entry.key))
      return false;
  return true;
}
