// The installer's one seam to the kernel: every mount, module load, reboot, console and raw-disk
// call goes through ISystem, so that unit tests record calls on a fake instead of making them.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <termios.h>
#include <utime.h>

namespace installer::sys {

// Each call has the contract of the Linux call of the same name: -1 (MAP_FAILED for mmap) and
// errno on failure. Implementations must stay async-signal-safe where the real call is, because
// the interrupt handler of the installer uses open, read, write, umount, tcsetattr and reboot.
class ISystem {
 public:
  virtual ~ISystem() = default;

  virtual pid_t getpid() = 0;
  virtual pid_t fork() = 0;
  virtual pid_t waitpid(pid_t pid, int* status, int options) = 0;

  virtual int mount(const char* source, const char* target, const char* type, unsigned long flags,
                    const void* data) = 0;
  virtual int umount(const char* target) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;

  virtual int open(const char* path, int flags, mode_t mode = 0) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
  virtual int dup2(int from, int to) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) = 0;
  virtual int munmap(void* address, size_t length) = 0;

  virtual int uname(struct utsname* name) = 0;
  // The kernel's init_module: loads a module image held in memory.
  virtual int initModule(const void* image, unsigned long length, const char* parameters) = 0;

  virtual int sigaction(int signal, const struct sigaction* action, struct sigaction* old) = 0;
  virtual int tcgetattr(int fd, struct termios* attributes) = 0;
  virtual int tcsetattr(int fd, int when, const struct termios* attributes) = 0;

  // The kernel's reboot with one of its LINUX_REBOOT_CMD_* commands; returns only on failure
  // (and in tests).
  virtual int reboot(int command) = 0;
  // Writes every dirty buffer out; called before any reboot, since the kernel's reboot does not.
  virtual void sync() {}

  // Disks, file trees and time of the disk preparation. A fake that leaves one out fails it
  // with ENOSYS. `ioctl` takes its argument by address, as every request the installer makes does.
  virtual off_t lseek(int fd, off_t offset, int whence) { return unsupported(); }
  virtual int ioctl(int fd, unsigned long request, void* argument) { return unsupported(); }
  virtual int stat(const char* path, struct stat* status) { return unsupported(); }
  virtual int lstat(const char* path, struct stat* status) { return unsupported(); }
  virtual DIR* opendir(const char* path) {
    errno = ENOSYS;
    return nullptr;
  }
  // Null at the end of the directory (errno unchanged) and on failure (errno set).
  virtual struct dirent* readdir(DIR* directory) {
    errno = ENOSYS;
    return nullptr;
  }
  virtual int closedir(DIR* directory) { return unsupported(); }
  virtual int fchmod(int fd, mode_t mode) { return unsupported(); }
  virtual int fchown(int fd, uid_t owner, gid_t group) { return unsupported(); }
  virtual int chmod(const char* path, mode_t mode) { return unsupported(); }
  virtual int chown(const char* path, uid_t owner, gid_t group) { return unsupported(); }
  virtual int utime(const char* path, const struct utimbuf* times) { return unsupported(); }
  // The process's one alarm (SIGALRM after `seconds`; 0 cancels); answers the seconds that were
  // left of the previous one. Async-signal-safe: the progress dots re-arm it from their handler.
  virtual unsigned alarm(unsigned seconds) { return 0; }
  // Sleeps whole seconds; answers the seconds left when a signal cut the sleep short.
  virtual unsigned sleep(unsigned seconds) { return 0; }

 protected:
  static int unsupported() {
    errno = ENOSYS;
    return -1;
  }
};

// The layer in use: the real Linux one unless a test has put another in place.
ISystem& os();

// The real layer, for code that must bypass a test fake deliberately (none does today).
ISystem& linuxSystem();

// Puts a fake in place for the lifetime of the guard (tests only; not thread-safe).
class ScopedSystem {
 public:
  explicit ScopedSystem(ISystem& replacement);
  ~ScopedSystem();
  ScopedSystem(const ScopedSystem&) = delete;
  ScopedSystem& operator=(const ScopedSystem&) = delete;

 private:
  ISystem* previous_;
};

}  // namespace installer::sys
