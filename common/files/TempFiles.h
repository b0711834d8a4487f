// Temporary files and directories of the program: unique names in one private directory per
// user, temporary directories that delete themselves, and the start-up clean-up of what an
// earlier run left behind, skipped while another instance runs (a shared lock on a lock file).
//
// The private directory is "zorv-<uid>" under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp,
// made with mode 0700 and used only when it is a real directory of ours that nobody else may
// enter; otherwise a fresh mkdtemp directory serves this run. Names inside it cannot be planted
// by other users, and the clean-up touches only our own names there.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "runtime/String.h"

// The private temporary directory, ending with a separator; empty when none can be made.
string tempDirectory();
// dir + "zorv<pid>.<tick ms, 8 hex digits>.<counter>.tmp" (+ "." + extension when given), the
// directory being the private one when dir is empty. dir must end with a separator. Nothing
// is created.
string tempFileName(string const& dir, string const& extension);
// A new directory (mode 0700) under a new temporary name in the private directory; its path
// with a trailing separator, or empty (logged) when it cannot be made.
string makeTempDirectory(string const& extension);
// Whether a name (without directory) is one that tempFileName makes.
bool isOwnTempName(string const& name);
// The start-up clean-up: unless another instance holds the lock, every entry of the private
// directory that carries one of our temporary names and belongs to this user is deleted. Takes
// the shared lock for the rest of the process either way.
void cleanTempFiles();

// A temporary directory that lives as long as its last reference: releasing it deletes the
// directory with everything in it.
class TempDirectory : public RefCounted {
 public:
  explicit TempDirectory(string const& extension);
  ~TempDirectory() override;

  // With a trailing separator; empty when the directory could not be made.
  string const& path() const { return path_; }

 private:
  string path_;
};
