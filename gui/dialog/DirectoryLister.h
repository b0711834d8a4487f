// DirectoryLister: the entries of one local folder as the file dialogs show them: sub-folders
// first, then the files whose names match the dialog's patterns, each group in name order
// (without case, then byte order). Hidden entries (a leading ".") are left out; ".." leads every
// folder but "/".
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

struct DirectoryEntry {
  string name;
  bool folder = false;
};

class DirectoryLister {
 public:
  // Patterns separated by ";" ("*.csv;*.txt"), matched without case; "*" or empty takes all.
  void setPatterns(string const& patterns);
  // Lists the folder into entries; false with the system's reason in error ("<folder>: <text>")
  // when it cannot be read.
  [[nodiscard]] bool list(string const& folder, vector<DirectoryEntry>& entries, string& error) const;
  // Whether a file name matches the patterns.
  bool matches(string const& name) const;
  bool matches(char const* name) const;

 private:
  vector<string> patterns_;
};

// Whether a comes before b in the lists: without case, then by bytes.
bool directoryNameLess(string const& a, string const& b);
