// DirectoryWalker (DirectoryWalker.h) over opendir/readdir.
#include "common/files/DirectoryWalker.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/Debug.h"
#include "common/files/PathText.h"

DirectoryWalker::DirectoryWalker(string const& path, bool recursive)
    : path_(withTrailingBackslash(path)), recursive_(recursive) {
  dir_ = ::opendir(path_.c_str());
  if (!dir_)
    cout << "filetool: open directory " << path_ << ": " << getLastErrorText() << '\n';
}

DirectoryWalker::~DirectoryWalker() {
  if (dir_)
    ::closedir(dir_);
}

string DirectoryWalker::next() {
  // The sub-directory entered last is drained before this directory's reading resumes.
  if (child_) {
    string name = child_->next();
    if (!name.empty()) {
      // Each level puts its own child's name in front: c found two levels down returns as b/c,
      // then as a/b/c.
      string out(childName_);
      out += pathSeparator;
      out += name;
      return out;
    }
    // An empty answer means the child is finished or never opened; dropping it closes its handle.
    child_ = nullptr;
  }
  if (!dir_)
    return string();
  while (dirent* entry = ::readdir(dir_)) {
    char const* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    if (recursive_) {
      struct stat st;
      string full = joinPath(path_, name);
      // lstat: a link to a directory is a name here, never a way out of the tree.
      if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // The child is read only from the next call on, so the directory's own name comes out
        // first.
        childName_ = name;
        child_ = new DirectoryWalker(full, true);
      }
    }
    return string(name);
  }
  return string();
}
