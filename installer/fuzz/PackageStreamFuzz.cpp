// Fuzz entry for installing package streams: header, file records, signature check and record,
// as the package-install child runs them, on a private root whose "/flash" and "/ram" are tmpfs.
// Nothing may escape the file set: after the set is discarded "/flash" holds only the empty
// package database, and "/ram" nothing.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageManager.h"
#include "runtime/StringBuf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The test signer's key, so that the seeds install all the way to their records.
const uint8_t testKey[32] = {0xa7, 0x2c, 0x63, 0x0c, 0x3c, 0x1f, 0x16, 0x44, 0xa3, 0xf0, 0x87,
                             0xb7, 0xe8, 0x1f, 0x07, 0xd8, 0x37, 0x81, 0xf9, 0xf4, 0xbb, 0xca,
                             0x42, 0x6a, 0xbf, 0x7b, 0xda, 0x8f, 0xa7, 0x35, 0xcf, 0x2f};

[[noreturn]] void die(const char* what) {
  fprintf(stderr, "stream fuzz set-up: %s: %s\n", what, strerror(errno));
  abort();
}

void writeMap(const char* file, const char* text) {
  const int fd = open(file, O_WRONLY);
  if (fd >= 0) {
    (void)!write(fd, text, strlen(text));
    close(fd);
  }
}

// The new root's mount point in /tmp and the real root, opened before the chroot.
char rootPath[64];
int realRoot = -1;

// At the normal end: back out of the chroot through the real root, the private root's mounts
// detached and its mount point removed. The mount point used to be one fixed directory per user
// that stayed in /tmp for good; a fixed one cannot be removed safely (a run at the same time may
// be using it), so each run makes its own and takes it away again.
void removeRoot() {
  if (realRoot < 0 || fchdir(realRoot) != 0 || chroot(".") != 0)
    return;
  (void)umount2(rootPath, MNT_DETACH);
  (void)rmdir(rootPath);
}

// A new root: a tmpfs holding every top-level entry of the real root (directories bound in,
// links copied), so that the fuzzer's own paths still work, plus tmpfs "/flash" and "/ram".
void enterPrivateRoot() {
  char map[64];
  const unsigned uid = getuid(), gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    // As the scratch-root tests do where namespaces are refused: nothing can run safely here.
    fprintf(stderr, "stream fuzz skipped: unshare: %s\n", strerror(errno));
    exit(0);
  }
  writeMap("/proc/self/setgroups", "deny");
  snprintf(map, sizeof map, "0 %u 1", uid);
  writeMap("/proc/self/uid_map", map);
  snprintf(map, sizeof map, "0 %u 1", gid);
  writeMap("/proc/self/gid_map", map);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    die("private mounts");
  // An empty directory of this run's own: the tmpfs goes over it in this private namespace only,
  // and the directory goes at the end (removeRoot).
  snprintf(rootPath, sizeof rootPath, "/tmp/zorv-stream-fuzz-XXXXXX");
  char const* root = rootPath;
  if (!mkdtemp(rootPath) || mount("fuzzroot", root, "tmpfs", 0, "size=1m") != 0)
    die("root");
  std::atexit(removeRoot);
  DIR* top = opendir("/");
  if (!top)
    die("opendir /");
  while (struct dirent* entry = readdir(top)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
      continue;
    char from[512], to[512], target[512];
    snprintf(from, sizeof from, "/%s", entry->d_name);
    snprintf(to, sizeof to, "%s/%s", root, entry->d_name);
    struct stat status;
    if (lstat(from, &status) != 0)
      continue;
    if (S_ISLNK(status.st_mode)) {
      const ssize_t n = readlink(from, target, sizeof target - 1);
      if (n > 0) {
        target[n] = 0;
        (void)!symlink(target, to);
      }
    } else if (S_ISDIR(status.st_mode)) {
      mkdir(to, 0755);
      (void)mount(from, to, nullptr, MS_BIND | MS_REC, nullptr);
    }
  }
  closedir(top);
  char flash[512], ram[512], cwd[4096];
  snprintf(flash, sizeof flash, "%s/flash", root);
  snprintf(ram, sizeof ram, "%s/ram", root);
  mkdir(flash, 0755);
  mkdir(ram, 0755);
  if (mount("fuzzflash", flash, "tmpfs", 0, "size=64m") != 0 ||
      mount("fuzzram", ram, "tmpfs", 0, "size=64m") != 0)
    die("tmpfs");
  if (!getcwd(cwd, sizeof cwd))
    die("getcwd");
  realRoot = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (realRoot < 0 || chroot(root) != 0 || chdir(cwd) != 0)
    die("chroot");
}

// Removes everything below the directory (not the directory itself); the number of entries.
unsigned clearBelow(const char* directory) {
  DIR* dir = opendir(directory);
  if (!dir)
    return 0;
  unsigned count = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
      continue;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", directory, entry->d_name);
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
      count += clearBelow(path);
      rmdir(path);
    } else {
      unlink(path);
    }
    ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterPrivateRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x40000)
    return 0;
  mkdir("/flash/var", 0755);
  mkdir("/flash/var/pdb", 0755);
  {
    ostringstream messages;
    PackageManager manager(messages);
    manager.setVerificationKey(testKey);
    manager.openRepository(true, string("i386"));
    istringstream in(string(reinterpret_cast<const char*>(data), unsigned(size)));
    ostringstream copy;
    FileSet set;
    string databasePath;
    bool bootImage = false;
    (void)manager.installStream(set, in, CHOOSE_ACCEPT_UPGRADE, PackageSelection(), copy.rdbuf(),
                                databasePath, bootImage);
    // Every write went through the set: discarding it leaves the target as it was.
    discardFileSet(set);
  }
  const unsigned leftInPdb = clearBelow("/flash/var/pdb");
  const unsigned leftInRam = clearBelow("/ram");
  rmdir("/flash/var/pdb");
  rmdir("/flash/var");
  const unsigned leftInFlash = clearBelow("/flash");
  if (leftInPdb || leftInRam || leftInFlash) {
    fprintf(stderr, "written outside the file set: %u in the database, %u in /ram, %u in /flash\n", leftInPdb,
            leftInRam, leftInFlash);
    abort();
  }
  return 0;
}
