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
#include <string>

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
  return matches(name.c_str());
}

bool DirectoryLister::matches(char const* name) const {
  if (patterns_.empty())
    return true;
  for (string const& pattern : patterns_) {
    if (fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0)
      return true;
  }
  return false;
}

namespace {

// The program keeps the "C" locale, where case folding is ASCII's.
char foldedChar(char c) {
  return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// The names of one listing, each kept once in `names` and once case-folded in `folded` at the
// same offset, so that sorting compares folded bytes with strcmp instead of folding each pair
// again; the sort moves indices, and each entry's string is made once, in its final place.
struct NameBuffer {
  std::string names;
  std::string folded;
  vector<uint32_t> offsets;

  void add(char const* name) {
    offsets.push_back(uint32_t(names.size()));
    for (char const* p = name;; ++p) {
      names.push_back(*p);
      folded.push_back(foldedChar(*p));
      if (!*p)
        break;
    }
  }
  void sort() {
    std::sort(offsets.begin(), offsets.end(), [this](uint32_t a, uint32_t b) {
      int byFold = std::strcmp(folded.data() + a, folded.data() + b);
      return byFold != 0 ? byFold < 0 : std::strcmp(names.data() + a, names.data() + b) < 0;
    });
  }
  void appendTo(vector<DirectoryEntry>& entries, bool folder) const {
    for (uint32_t offset : offsets)
      entries.push_back(DirectoryEntry{string(names.data() + offset), folder});
  }
};

}  // namespace

bool directoryNameLess(string const& a, string const& b) {
  char const* p = a.c_str();
  char const* q = b.c_str();
  for (;; ++p, ++q) {
    unsigned char x = static_cast<unsigned char>(foldedChar(*p));
    unsigned char y = static_cast<unsigned char>(foldedChar(*q));
    if (x != y)
      return x < y;
    if (x == 0)
      break;
  }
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
  NameBuffer folders;
  NameBuffer files;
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
      folders.add(name);
    else if (matches(name))
      files.add(name);
  }
  closedir(dir);
  folders.sort();
  files.sort();
  entries.reserve(unsigned(folders.offsets.size() + files.offsets.size() + 1));
  if (folder != "/")
    entries.push_back(DirectoryEntry{string(".."), true});
  folders.appendTo(entries, true);
  files.appendTo(entries, false);
  return true;
}
