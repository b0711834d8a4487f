// The package-install child: a process that reads one package file or package stream from a
// pipe on its standard input and installs it into the new system under "/flash" with the
// package manager. The flows start one child per package and wait for it before the next.
#pragma once

#include "installer/init/InstallContext.h"
#include "runtime/FileBuf.h"
#include "runtime/Ostream.h"

#include <sys/types.h>
#include <cstddef>

namespace installer {

// The running child's pid; -1 when none runs (at most one runs at a time).
extern pid_t installChildPid;

// The write end of the child's pipe. Writing into it feeds the child; waitInstallChild closes
// it (the child then sees the end of its input) and deletes it.
class InstallChildStream : public ostream {
 public:
  explicit InstallChildStream(int fd);
  ~InstallChildStream() override;
  InstallChildStream(const InstallChildStream&) = delete;
  InstallChildStream& operator=(const InstallChildStream&) = delete;

  // Writes all bytes at once (after what the stream holds); false when the child no longer
  // reads (it ended early: SIGPIPE is ignored, the write fails).
  [[nodiscard]] bool send(const void* data, size_t length);
  // Flushes and closes the pipe; false when either failed. Later calls answer true.
  [[nodiscard]] bool closePipe();

 private:
  filebuf buffer_;
  int fd_;
};

// Starts a child that installs what is written into the answered stream: a package file
// (image false: installed relative to the working root, the way the remote driver package is)
// or a package stream that becomes part of the new system (image true). Quiet silences the
// package manager's console output. Null when a child runs already, or the pipe or the fork
// failed.
[[nodiscard]] InstallChildStream* startInstallChild(const PackageStateSet& previousStates, bool image,
                                                    bool quiet);

// Closes the child's input, waits for it and deletes the stream. The child's raw wait status,
// or -1 when no child was recorded, the pipe did not close cleanly or the wait failed.
int waitInstallChild(InstallChildStream* stream);

// The child's exit statuses.
constexpr int childInstalledStatus = 0;
constexpr int childFailedStatus = 1;   // a broken package or stream, or the target not writable
constexpr int childRefusedStatus = 2;  // the install check refused it: nothing was written

// What became of the child's package. A refused package (a missing dependency, another
// architecture, older than the installed one) is one the flows skip and name while the others
// install; a failed one ends the installation.
enum class ChildOutcome { installed, refused, failed };
[[nodiscard]] ChildOutcome installChildOutcome(int waitStatus);

// Whether a wait status says the child installed its package: it exits non-zero otherwise, so
// that the flows do not report a finished installation for a package that is not there.
bool installChildSucceeded(int waitStatus);

// The child's work on its standard input: childInstalledStatus when the package was installed
// (and its file set applied), else childFailedStatus or childRefusedStatus (its file set
// discarded, the target unchanged). A quiet child that fails still prints the reason line.
int runPackageInstaller(const PackageStateSet& previousStates, bool image, bool quiet);

}  // namespace installer
