// pkgtool install --root DIR [--key KEYHEX] FILE...: installs package files into a scratch root
// the way the installer does (one image-mode install child per file, chrooted into DIR, which
// holds the "flash" and "ram" directories), so that the result can be checked from outside.
#include "Commands.h"

#include "installer/install/InstallChild.h"
#include "installer/package/PackageManager.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool writeMap(const char* file, const std::string& text) {
  const int fd = open(file, O_WRONLY);
  if (fd < 0)
    return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

// Without root rights, a private user namespace gives the right to change the root.
bool enterRoot(const char* root) {
  if (geteuid() != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0)
      return false;
    writeMap("/proc/self/setgroups", "deny");
    if (!writeMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return chroot(root) == 0 && chdir("/") == 0;
}

int installAll(const char* root, const std::vector<std::string>& packages, char** names);

}  // namespace

int installCommand(int argc, char** argv) {
  const char* root = nullptr;
  const char* keyHex = nullptr;
  int first = 2;
  for (; first + 1 < argc; first += 2) {
    if (strcmp(argv[first], "--root") == 0)
      root = argv[first + 1];
    else if (strcmp(argv[first], "--key") == 0)
      keyHex = argv[first + 1];
    else
      break;
  }
  if (!root || first >= argc) {
    fprintf(stderr, "usage: pkgtool install --root DIR [--key KEYHEX] FILE...\n");
    return 2;
  }
  uint8_t key[32];
  if (keyHex) {
    if (!parseKeyHex(keyHex, key)) {
      fprintf(stderr, "pkgtool: bad key\n");
      return 2;
    }
    PackageManager::instance().setVerificationKey(key);
  }
  // The files are read before the root changes.
  std::vector<std::string> packages;
  for (int i = first; i < argc; ++i) {
    std::string bytes;
    if (!readWholeFile(argv[i], bytes)) {
      fprintf(stderr, "pkgtool: cannot read %s\n", argv[i]);
      return 1;
    }
    packages.push_back(bytes);
  }
  // The changed root belongs to a child: this process ends normally outside it (its exit
  // handlers, the leak check among them, need the real root's /proc).
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return 1;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  const int result = installAll(root, packages, argv + first);
  fflush(nullptr);
  _exit(result);
}

namespace {

int installAll(const char* root, const std::vector<std::string>& packages, char** names) {
  if (!enterRoot(root)) {
    fprintf(stderr, "pkgtool: cannot change the root to %s: %s\n", root, strerror(errno));
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  for (size_t i = 0; i < packages.size(); ++i) {
    installer::InstallChildStream* child = installer::startInstallChild({}, true, true);
    if (!child) {
      fprintf(stderr, "pkgtool: cannot start the install child\n");
      return 1;
    }
    const bool sent = child->send(packages[i].data(), packages[i].size());
    const int status = installer::waitInstallChild(child);
    if (!sent || !installer::installChildSucceeded(status)) {
      fprintf(stderr, "pkgtool: %s was not installed\n", names[i]);
      return 1;
    }
  }
  return 0;
}

}  // namespace
