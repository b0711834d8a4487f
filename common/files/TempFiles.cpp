// Temporary names, directories, the lock file and the leftover clean-up (TempFiles.h).
#include "common/files/TempFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/Debug.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Time.h"
#include "common/app/AppContext.h"
#include "common/files/DirectoryWalker.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"

namespace {

constexpr char lockFileName[] = "zorv-tempdir.lock";
// Anchored, so that "old-zorv1.tmp.bak" or a user's "zorvnotes.tmp.txt" is never taken for ours.
constexpr char ownNamePattern[] =
    "^zorv[0-9a-f]+\\.[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]\\.[0-9a-f]+\\.tmp"
    "(\\..*)?$";

uint32_t fallbackCounter = 0;

// The root chosen for one base directory; the base can change between calls (tests).
string chosenBase;
string chosenRoot;

// The lock of this process: its descriptor and the directory it belongs to.
int heldLock = -1;
string heldLockRoot;

string baseDirectory() {
  for (char const* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    char const* value = std::getenv(name);
    if (value && value[0] == '/')
      return withTrailingBackslash(string(value));
  }
  return "/tmp/";
}

bool isPrivateDirectory(string const& path) {
  struct stat st;
  string bare = path.substr(0, path.size() - 1);
  return ::lstat(bare.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// The process's lock taken (or turned) shared, as every running instance holds it.
void holdShared() {
  if (heldLock < 0)
    return;
  while (::flock(heldLock, LOCK_SH) != 0 && errno == EINTR) {
  }
}

}  // namespace

string tempDirectory() {
  string base = baseDirectory();
  if (!chosenRoot.empty() && base == chosenBase && isPrivateDirectory(chosenRoot))
    return chosenRoot;
  string root = joinPath(base, formatString("zorv-%u/", unsigned(::getuid())));
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    cout << "filetool: create temp directory " << root << ": " << getLastErrorText() << '\n';
    return string();
  }
  if (!isPrivateDirectory(root)) {
    // Someone else made the name, or made it open to others: never use it. A directory of our
    // own serves this run; leftovers then wait for a run that finds the usual one sound.
    cout << "filetool: " << root << " is not a private directory of this user; using a new one\n";
    string pattern = joinPath(base, formatString("zorv-%u-XXXXXX", unsigned(::getuid())));
    vector<char> buffer(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
    if (!::mkdtemp(buffer.data())) {
      cout << "filetool: mkdtemp " << pattern << ": " << getLastErrorText() << '\n';
      return string();
    }
    root = withTrailingBackslash(string(buffer.data()));
  }
  chosenBase = base;
  chosenRoot = root;
  return root;
}

string tempFileName(string const& dir, string const& extension) {
  uint32_t& counter = appContext ? appContext->tempFileCounter : fallbackCounter;
  ++counter;
  string name = formatString("zorv%lx.%08lx.%x.tmp", long(::getpid()), long(getTickMs()), counter);
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return joinPath(dir.empty() ? tempDirectory() : dir, name);
}

string makeTempDirectory(string const& extension) {
  if (tempDirectory().empty())
    return string();
  // The private directory holds only our names, so a taken name is one of ours from the same
  // millisecond and counter (another process): take the next.
  for (int attempt = 0; attempt < 16; ++attempt) {
    string path = tempFileName(string(), extension);
    if (::mkdir(path.c_str(), 0700) == 0)
      return withTrailingBackslash(path);
    if (errno != EEXIST) {
      cout << "filetool: create temp directory " << path << ": " << getLastErrorText() << '\n';
      return string();
    }
  }
  cout << "filetool: no free temp directory name\n";
  return string();
}

bool isOwnTempName(string const& name) {
  static ref_ptr<RegExp> pattern = createRegExp(ownNamePattern);
  return pattern->matches(name);
}

void cleanTempFiles() {
  string root = tempDirectory();
  if (root.empty())
    return;
  string lockPath = joinPath(root, lockFileName);
  bool otherInstance = false;
  if (heldLock >= 0 && heldLockRoot == root) {
    // This process already runs with these files (another session): they are not leftovers.
    otherInstance = true;
  } else {
    if (heldLock >= 0)
      ::close(heldLock);
    heldLock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    heldLockRoot = root;
    if (heldLock < 0) {
      cout << "filetool: open " << lockPath << ": " << getLastErrorText() << '\n';
      return;
    }
    // Every running instance holds the lock shared; only a lone instance gets it exclusively,
    // and keeps it so until its leftovers are gone: an instance starting meanwhile waits for its
    // shared lock instead of making files that this clean-up would take for leftovers.
    if (::flock(heldLock, LOCK_EX | LOCK_NB) != 0)
      otherInstance = true;
  }
  if (otherInstance) {
    holdShared();
    return;
  }
  uid_t uid = ::getuid();
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(root, false);
  for (string name = walker->next(); !name.empty(); name = walker->next()) {
    if (!isOwnTempName(name))
      continue;
    string full = joinPath(root, name);
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || st.st_uid != uid)
      continue;
    cout << "WARNING: leftover temp node " << name << '\n';
    if (!deleteNode(full))
      cout << "filetool: could not delete " << full << '\n';
  }
  holdShared();
}

TempDirectory::TempDirectory(string const& extension) : path_(makeTempDirectory(extension)) {}

TempDirectory::~TempDirectory() {
  if (!path_.empty() && !deleteNode(path_))
    cout << "filetool: could not delete " << path_ << '\n';
}
