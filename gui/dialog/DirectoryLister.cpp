// Folder listing for the file dialogs.
#include "gui/dialog/DirectoryLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void DirectoryLister::setPatterns(string const& patterns) {
  patterns_.clear();
  char const* p = patterns.c_str();
  while (*p) {
    char const* end = p + std::strcspn(p, ";");
    string one(p, unsigned(end - p));
    if (one == "*" || one == "*.*") {
      patterns_.clear();
      return;
    }
    if (!one.empty())
      patterns_.push_back(one);
    p = *end ? end + 1 : end;
  }
}

bool DirectoryLister::matches(string const& name) const {
  if (patterns_.empty())
    return true;
  for (string const& pattern : patterns_) {
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
      return true;
  }
  return false;
}

bool directoryNameLess(string const& a, string const& b) {
  int folded = strcasecmp(a.c_str(), b.c_str());
  if (folded != 0)
    return folded < 0;
  return std::strcmp(a.c_str(), b.c_str()) < 0;
}

bool DirectoryLister::list(string const& folder, vector<DirectoryEntry>& entries, string& error) const {
  entries.clear();
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    int code = errno;
    if (fd >= 0)
      ::close(fd);
    error = folder + ": " + std::strerror(code);
    return false;
  }
  vector<DirectoryEntry> folders;
  vector<DirectoryEntry> files;
  while (struct dirent* e = readdir(dir)) {
    char const* name = e->d_name;
    if (name[0] == '.')
      continue;
    bool isFolder = e->d_type == DT_DIR;
    // Links and file systems without types are asked; a link to a folder is a folder.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      isFolder = fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder)
      folders.push_back(DirectoryEntry{string(name), true});
    else if (matches(string(name)))
      files.push_back(DirectoryEntry{string(name), false});
  }
  closedir(dir);
  auto less = [](DirectoryEntry const& a, DirectoryEntry const& b) {
    return directoryNameLess(a.name, b.name);
  };
  std::sort(folders.begin(), folders.end(), less);
  std::sort(files.begin(), files.end(), less);
  if (folder != "/")
    entries.push_back(DirectoryEntry{string(".."), true});
  for (DirectoryEntry& e : folders)
    entries.push_back(std::move(e));
  for (DirectoryEntry& e : files)
    entries.push_back(std::move(e));
  return true;
}
