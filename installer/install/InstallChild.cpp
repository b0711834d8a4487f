// The package-install child (see InstallChild.h): pipe and fork in the flow's process, the
// package manager's install in the child.
#include "installer/install/InstallChild.h"

#include "installer/fileset/FileSet.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "runtime/FileStream.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace installer {

pid_t installChildPid = -1;

namespace {

constexpr const char* imagePath = "/flash/image";
constexpr const char* bootImagePath = "/flash/bootimage";

PackageSelection selectionOf(const PackageStateSet& states) {
  PackageSelection selection;
  for (const PackageState& state : states)
    selection[state.name] = state.userDisabled;
  return selection;
}

// One package file, installed relative to the working root (the remote driver package goes
// into the RAM root this way).
int installPackageFile(PackageManager& manager, istream& in) {
  PackageReader reader(in, true);
  manager.prepareReader(reader);
  reader.setWantedTypes({PART_PACKAGE_HEADER, PART_FILES, PART_SIGNATURE});
  reader.nextPart();
  InstalledPackage package;
  if (!readPackageHeader(package, reader)) {
    manager.error("installation of %s failed: broken package",
                  package.name.empty() ? "package" : package.nameVersion().c_str());
    return childFailedStatus;
  }
  FileSet set;
  if (!manager.installPackage(package, set, reader, true)) {
    discardFileSet(set);
    return childFailedStatus;
  }
  applyFileSet(set, nullptr, false);
  return childInstalledStatus;
}

// A package stream copied whole into "/flash/image" on its way through the manager.
int installPackageStream(PackageManager& manager, istream& in, const PackageStateSet& previousStates) {
  const int fd = ::open(imagePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    cout << "ERROR: could not open image\n";
    cout.flush();
    return childFailedStatus;
  }
  filebuf image(fd);
  FileSet set;
  string directory;
  bool bootImage = false;
  const int result =
      manager.installStream(set, in, 1, selectionOf(previousStates), &image, directory, bootImage);
  // Whatever follows the last part still belongs to the file the image keeps.
  if (result == STREAM_INSTALLED) {
    char block[4096];
    for (;;) {
      in.read(block, sizeof block);
      if (in.gcount() == 0)
        break;
      image.sputn(block, in.gcount());
    }
  }
  const bool imageWritten = image.pubsync() == 0;
  image.detach();
  const bool imageClosed = ::close(fd) == 0;
  // A stream that failed (a bad signature, a broken record) leaves nothing behind: its set is
  // thrown away and the copy goes, even though the original flow applied the set regardless.
  if (result != STREAM_INSTALLED || !imageWritten || !imageClosed) {
    if (result == STREAM_INSTALLED)
      manager.error("installation failed: could not write %s", imagePath);
    discardFileSet(set);
    ::unlink(imagePath);
    // Refused by the install check, nothing of it was written: the flows skip it and go on. A
    // bundle none of whose members was taken is refused the same way.
    if (result == STREAM_REFUSED || result == STREAM_NO_MEMBER)
      return childRefusedStatus;
    return childFailedStatus;
  }
  if (directory.empty()) {
    // Without a database directory to keep it in, the copy has no use on the new system.
    if (bootImage)
      putMove(set, string(bootImagePath), string(imagePath));
    else
      markRemove(set, string(imagePath));
  } else if (bootImage) {
    putMove(set, string(bootImagePath), string(imagePath));
    putSymlink(set, directory + "image", string(bootImagePath));
  } else {
    putMove(set, directory + "image", string(imagePath));
  }
  applyFileSet(set, nullptr, false);
  return childInstalledStatus;
}

// A quiet child prints nothing, but the flow must be able to say why a package failed: the
// last error line of the manager's log goes out anyway.
void printReasonWhenQuiet(const PackageManager& manager) {
  if (!manager.quiet())
    return;
  const vector<string>& log = manager.log();
  for (unsigned i = log.size(); i > 0; --i) {
    if (log[i - 1].compare(0, 7, "ERROR: ") == 0) {
      cout << log[i - 1] << '\n';
      cout.flush();
      return;
    }
  }
}

}  // namespace

InstallChildStream::InstallChildStream(int fd) : buffer_(fd), fd_(fd) {
  init(&buffer_);
}

InstallChildStream::~InstallChildStream() {
  (void)closePipe();
}

bool InstallChildStream::send(const void* data, size_t length) {
  if (fd_ < 0 || buffer_.pubsync() != 0)
    return false;
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = ::write(fd_, bytes, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      setstate(badbit);
      return false;
    }
    bytes += n;
    length -= size_t(n);
  }
  return true;
}

bool InstallChildStream::closePipe() {
  if (fd_ < 0)
    return true;
  const bool flushed = buffer_.pubsync() == 0;
  buffer_.detach();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return flushed && closed;
}

InstallChildStream* startInstallChild(const PackageStateSet& previousStates, bool image, bool quiet) {
  if (installChildPid != -1)
    return nullptr;
  int ends[2];
  if (::pipe(ends) != 0)
    return nullptr;
  // What the installer has buffered must not go out a second time from the child's copy.
  cout.flush();
  fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  if (child == 0) {
    ::dup2(ends[0], 0);
    for (int fd = 3; fd <= 15; ++fd)
      ::close(fd);
    const int status = runPackageInstaller(previousStates, image, quiet);
    cout.flush();
    fflush(nullptr);
    // The parent's static objects and buffers belong to the parent: no exit handlers here.
    _exit(status);
  }
  ::close(ends[0]);
  (void)::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  installChildPid = child;
  return new InstallChildStream(ends[1]);
}

int waitInstallChild(InstallChildStream* stream) {
  if (installChildPid == -1) {
    delete stream;
    return -1;
  }
  const pid_t child = installChildPid;
  installChildPid = -1;
  const bool closed = !stream || stream->closePipe();
  delete stream;
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // The child is reaped even when the pipe did not close cleanly, so none is left behind.
  if (got != child || !closed)
    return -1;
  return status;
}

ChildOutcome installChildOutcome(int waitStatus) {
  if (waitStatus == -1 || !WIFEXITED(waitStatus))
    return ChildOutcome::failed;
  if (WEXITSTATUS(waitStatus) == childInstalledStatus)
    return ChildOutcome::installed;
  if (WEXITSTATUS(waitStatus) == childRefusedStatus)
    return ChildOutcome::refused;
  return ChildOutcome::failed;
}

bool installChildSucceeded(int waitStatus) {
  return installChildOutcome(waitStatus) == ChildOutcome::installed;
}

int runPackageInstaller(const PackageStateSet& previousStates, bool image, bool quiet) {
  if (::chdir("/") != 0)
    return childFailedStatus;
  PackageManager& manager = PackageManager::instance();
  manager.openRepository(quiet, string("i386"));
  ifilebuf input(0);
  istream in(&input);
  const int result =
      image ? installPackageStream(manager, in, previousStates) : installPackageFile(manager, in);
  manager.setStatus(string());
  if (result == childFailedStatus)
    printReasonWhenQuiet(manager);
  return result;
}

}  // namespace installer
