// DirectoryWalker: the names inside a directory, one per `next`, optionally with the whole tree
// below it (depth first, a directory's own name before its contents). Symbolic links are
// yielded as names but never entered, so a walk cannot leave the tree it started in.
#pragma once

#include <dirent.h>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/String.h"

class DirectoryWalker : public RefCounted {
 public:
  // A directory that cannot be opened yields nothing (and logs its error).
  DirectoryWalker(string const& path, bool recursive);
  ~DirectoryWalker() override;

  // The next name, relative to the walker's directory ("sub/name" below a sub-directory), or
  // the empty string when the walk is over. "." and ".." are skipped.
  string next();
  bool opened() const { return dir_ != nullptr; }

 private:
  string path_;  // with a trailing separator
  bool recursive_;
  DIR* dir_ = nullptr;
  string childName_;
  ref_ptr<DirectoryWalker> child_;
};
