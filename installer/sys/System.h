// The installer's one seam to the kernel: every mount, module load, reboot, console and raw-disk
// call goes through ISystem, so that unit tests record calls on a fake instead of making them.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <termios.h>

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
