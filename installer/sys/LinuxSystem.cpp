// The real system layer: thin forwarding to the Linux calls behind ISystem.
#include "installer/sys/System.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace installer::sys {
namespace {

// Passes system calls straight to Linux and keeps the pointer that decides which ISystem the
// installer talks to. Callers reach a call through os(), which follows current_; that starts at
// the one LinuxSystem object and is changed by ScopedSystem for the guard's lifetime. The
// forwarding methods hold no state and add no retries or error handling, so results and errno
// reach the caller as the C library left them, interrupted calls included.
class LinuxSystem final : public ISystem {
 public:
  // The leading :: matters here and in the methods below: without it the name would find the
  // member itself, and the call would recurse without end.
  pid_t getpid() override { return ::getpid(); }
  pid_t fork() override { return ::fork(); }
  pid_t waitpid(pid_t pid, int* status, int options) override { return ::waitpid(pid, status, options); }

  int mount(const char* source, const char* target, const char* type, unsigned long flags,
            const void* data) override {
    return ::mount(source, target, type, flags, data);
  }
  int umount(const char* target) override { return ::umount(target); }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }

  // The mode is always handed on; Linux looks at it only when the flags can create a file, so the
  // default of 0 does no harm for plain opens.
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int close(int fd) override { return ::close(fd); }
  ssize_t read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
  ssize_t write(int fd, const void* buffer, size_t size) override { return ::write(fd, buffer, size); }
  int dup2(int from, int to) override { return ::dup2(from, to); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) override {
    return ::mmap(address, length, protection, flags, fd, offset);
  }
  int munmap(void* address, size_t length) override { return ::munmap(address, length); }

  int uname(struct utsname* name) override { return ::uname(name); }
  // syscall returns a long, but init_module yields just 0 or -1 with errno set, so the narrowing
  // to int loses nothing.
  int initModule(const void* image, unsigned long length, const char* parameters) override {
    // glibc has no wrapper for init_module.
    return static_cast<int>(::syscall(SYS_init_module, image, length, parameters));
  }

  int sigaction(int signal, const struct sigaction* action, struct sigaction* old) override {
    return ::sigaction(signal, action, old);
  }
  int tcgetattr(int fd, struct termios* attributes) override { return ::tcgetattr(fd, attributes); }
  int tcsetattr(int fd, int when, const struct termios* attributes) override {
    return ::tcsetattr(fd, when, attributes);
  }

  int reboot(int command) override { return ::reboot(command); }
  void sync() override { ::sync(); }

  off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
  int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
  DIR* opendir(const char* path) override { return ::opendir(path); }
  // The entry belongs to the directory stream and may be overwritten by the next read of it. Since
  // null means both end and failure, a caller that must tell them apart sets errno to 0 first.
  struct dirent* readdir(DIR* directory) override {
    return ::readdir(directory);
  }
  int closedir(DIR* directory) override { return ::closedir(directory); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int chmod(const char* path, mode_t mode) override { return ::chmod(path, mode); }
  int chown(const char* path, uid_t owner, gid_t group) override { return ::chown(path, owner, group); }
  int utime(const char* path, const struct utimbuf* times) override { return ::utime(path, times); }
  unsigned alarm(unsigned seconds) override { return ::alarm(seconds); }
  unsigned sleep(unsigned seconds) override { return ::sleep(seconds); }
};

LinuxSystem linux_;
// Initialized with a constant address, so os() already works while other static objects are being
// constructed.
ISystem* current_ = &linux_;

}  // namespace

// Looks the layer up at the moment of the call; a reference kept from before a ScopedSystem still
// leads to the earlier layer.
ISystem& os() {
  return *current_;
}
ISystem& linuxSystem() {
  return linux_;
}

// The initializer saves the old layer before the body replaces it. The replacement is not owned
// and must outlive the guard.
ScopedSystem::ScopedSystem(ISystem& replacement) : previous_(current_) {
  current_ = &replacement;
}
// Nested guards must end in reverse order: with A placed first and B over it, ending B brings A
// back, and ending A brings the Linux layer back.
ScopedSystem::~ScopedSystem() {
  current_ = previous_;
}

}  // namespace installer::sys
