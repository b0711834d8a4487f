// A recording stand-in for the installer's system layer: an in-memory set of files and devices,
// a scripted console, and a log of every mount, module load, signal and reboot call.
#pragma once

#include "installer/sys/System.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

class FakeSystem : public installer::sys::ISystem {
 public:
  struct Handle {
    std::string path;
    int accessMode = O_RDONLY;
    size_t position = 0;
    bool closeOnExec = false;
  };

  // Setup.
  std::map<std::string, std::string> files;  // regular files that open, with their contents
  std::set<std::string> devices;             // other paths that open (reads give `input`)
  std::set<std::string> unmappable;          // files whose mapping fails
  std::string input;                         // what reads of the console return, then end of input
  int interruptedReads = 0;                  // console reads that fail with EINTR first
  pid_t pid = 1;
  pid_t forkResult = 0;
  int interruptedWaits = 0;  // waits that fail with EINTR before the child's status comes
  int waitError = 0;         // when set, the wait fails with this errno after the interruptions
  int waitStatus = 0;
  int initModuleResult = 0;
  bool isTerminal = true;
  std::string release = "6.1.0-test";
  std::set<std::string> cdDrives;       // devices on which the CD-ROM drive-status request succeeds
  std::set<std::string> failingMounts;  // "source target type" of mounts that fail (EINVAL)
  // A virtual clock in milliseconds: each ioctl takes ioctlMs, each sleep its seconds; an alarm
  // that falls due runs the SIGALRM handler in place, as the kernel would between two calls.
  long long clockMs = 0;
  long long ioctlMs = 1;

  // Results.
  std::vector<std::string> calls;              // one line per call worth checking, in order
  std::string output;                          // everything written to descriptors 1 and 2
  std::map<std::string, std::string> written;  // everything written, by path
  std::map<int, struct sigaction> actions;
  std::map<int, Handle> fds{
      {0, {"<stdin>", O_RDONLY}}, {1, {"<stdout>", O_WRONLY}}, {2, {"<stderr>", O_WRONLY}}};
  struct termios terminal {};

  FakeSystem() {
    terminal.c_lflag = ICANON | ECHO | ISIG;
    terminal.c_cc[VMIN] = 4;
    terminal.c_cc[VTIME] = 7;
  }

  // Calls whose log line starts with one of the prefixes.
  std::vector<std::string> callsStartingWith(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> result;
    for (const std::string& call : calls)
      for (const char* prefix : prefixes)
        if (call.rfind(prefix, 0) == 0) {
          result.push_back(call);
          break;
        }
    return result;
  }

  pid_t getpid() override { return pid; }
  pid_t fork() override {
    calls.push_back("fork");
    return forkResult;
  }
  pid_t waitpid(pid_t child, int* status, int) override {
    calls.push_back("waitpid " + std::to_string(child));
    if (interruptedWaits > 0) {
      --interruptedWaits;
      errno = EINTR;
      return -1;
    }
    if (waitError) {
      errno = waitError;
      return -1;
    }
    *status = waitStatus;
    return child;
  }

  int mount(const char* source, const char* target, const char* type, unsigned long flags,
            const void*) override {
    calls.push_back(std::string("mount ") + source + " " + target + " " + type +
                    (flags ? " flags=" + std::to_string(flags) : ""));
    if (failingMounts.count(std::string(source) + " " + target + " " + type)) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }
  int umount(const char* target) override {
    calls.push_back(std::string("umount ") + target);
    return 0;
  }
  int mkdir(const char* path, mode_t mode) override {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    calls.push_back(std::string("mkdir ") + path + " " + octal);
    return 0;
  }

  int open(const char* path, int flags, mode_t) override {
    int access = flags & O_ACCMODE;
    calls.push_back(std::string("open ") + path + " " +
                    (access == O_RDONLY   ? "r"
                     : access == O_WRONLY ? "w"
                                          : "rw"));
    if (!files.count(path) && !devices.count(path)) {
      errno = ENOENT;
      return -1;
    }
    int fd = 0;
    while (fds.count(fd))
      ++fd;
    fds[fd] = Handle{path, access, 0, (flags & O_CLOEXEC) != 0};
    return fd;
  }
  int close(int fd) override {
    calls.push_back("close " + fds[fd].path);
    if (!fds.erase(fd)) {
      errno = EBADF;
      return -1;
    }
    return 0;
  }
  ssize_t read(int fd, void* buffer, size_t size) override {
    auto it = fds.find(fd);
    if (it == fds.end() || it->second.accessMode == O_WRONLY) {
      errno = EBADF;
      return -1;
    }
    Handle& handle = it->second;
    auto file = files.find(handle.path);
    if (file == files.end()) {  // the console or another device
      if (interruptedReads > 0) {
        --interruptedReads;
        errno = EINTR;
        return -1;
      }
      size_t n = std::min(size, input.size());
      std::memcpy(buffer, input.data(), n);
      input.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    size_t left = file->second.size() - std::min(handle.position, file->second.size());
    size_t n = std::min(size, left);
    std::memcpy(buffer, file->second.data() + handle.position, n);
    handle.position += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    auto it = fds.find(fd);
    if (it == fds.end() || it->second.accessMode == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
    std::string data(static_cast<const char*>(buffer), size);
    written[it->second.path] += data;
    if (fd == 1 || fd == 2)
      output += data;
    return static_cast<ssize_t>(size);
  }
  int dup2(int from, int to) override {
    auto it = fds.find(from);
    if (it == fds.end()) {
      errno = EBADF;
      return -1;
    }
    fds[to] = it->second;
    return to;
  }
  int fstat(int fd, struct stat* status) override {
    auto it = fds.find(fd);
    if (it == fds.end()) {
      errno = EBADF;
      return -1;
    }
    *status = {};
    auto file = files.find(it->second.path);
    status->st_mode = file == files.end() ? S_IFCHR | 0600 : S_IFREG | 0644;
    status->st_size = file == files.end() ? 0 : static_cast<off_t>(file->second.size());
    return 0;
  }
  void* mmap(void*, size_t length, int, int, int fd, off_t) override {
    auto it = fds.find(fd);
    if (it == fds.end() || !files.count(it->second.path) || unmappable.count(it->second.path) ||
        length == 0) {
      errno = ENODEV;
      return MAP_FAILED;
    }
    return files[it->second.path].data();
  }
  int munmap(void*, size_t) override { return 0; }

  int uname(struct utsname* name) override {
    *name = {};
    std::snprintf(name->release, sizeof name->release, "%s", release.c_str());
    return 0;
  }
  int initModule(const void* image, unsigned long length, const char* parameters) override {
    calls.push_back("init_module " + std::string(static_cast<const char*>(image), length) + " params='" +
                    parameters + "'");
    return initModuleResult;
  }

  int sigaction(int signal, const struct sigaction* action, struct sigaction*) override {
    calls.push_back("sigaction " + std::to_string(signal));
    actions[signal] = *action;
    return 0;
  }
  int tcgetattr(int fd, struct termios* attributes) override {
    calls.push_back("tcgetattr " + std::to_string(fd));
    if (!isTerminal) {
      errno = ENOTTY;
      return -1;
    }
    *attributes = terminal;
    return 0;
  }
  int tcsetattr(int fd, int when, const struct termios* attributes) override {
    calls.push_back("tcsetattr " + std::to_string(fd) + (when == TCSAFLUSH ? " flush" : " other"));
    terminal = *attributes;
    return 0;
  }

  void sync() override { calls.push_back("sync"); }
  int reboot(int command) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%#x", static_cast<unsigned>(command));
    calls.push_back(std::string("reboot ") + hex);
    return -1;  // the real call does not come back; the code after it must cope if it does
  }

  int ioctl(int fd, unsigned long request, void*) override {
    advanceClock(ioctlMs);
    auto it = fds.find(fd);
    if (it == fds.end()) {
      errno = EBADF;
      return -1;
    }
    if (request == 0x5326 && cdDrives.count(it->second.path))
      return 0;
    errno = ENOTTY;
    return -1;
  }
  int stat(const char* path, struct stat* status) override {
    calls.push_back(std::string("stat ") + path);
    if (!files.count(path) && !devices.count(path)) {
      errno = ENOENT;
      return -1;
    }
    *status = {};
    status->st_mode = files.count(path) ? S_IFREG | 0644 : S_IFCHR | 0600;
    status->st_size = files.count(path) ? static_cast<off_t>(files[path].size()) : 0;
    return 0;
  }
  unsigned alarm(unsigned seconds) override {
    alarmAtMs_ = seconds ? clockMs + 1000LL * seconds : -1;
    return 0;
  }
  unsigned sleep(unsigned seconds) override {
    calls.push_back("sleep " + std::to_string(seconds));
    advanceClock(1000LL * seconds);
    return 0;
  }

  void advanceClock(long long ms) {
    clockMs += ms;
    while (alarmAtMs_ >= 0 && clockMs >= alarmAtMs_) {
      alarmAtMs_ = -1;
      auto action = actions.find(SIGALRM);
      if (action != actions.end() && action->second.sa_handler != SIG_IGN &&
          action->second.sa_handler != SIG_DFL)
        action->second.sa_handler(SIGALRM);
    }
  }

 private:
  long long alarmAtMs_ = -1;
};
