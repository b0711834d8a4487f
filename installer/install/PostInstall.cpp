// Post-install and started programs of the new system (see PostInstall.h).
#include "installer/install/PostInstall.h"

#include "installer/init/Startup.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

extern char** environ;

namespace installer {

namespace {
constexpr unsigned argumentLimit = 14;
}  // namespace

int runProgram(const char* path, std::initializer_list<const char*> arguments) {
  const char* argv[argumentLimit + 2];
  unsigned count = 0;
  argv[count++] = path;
  for (const char* argument : arguments) {
    if (count > argumentLimit)
      break;
    argv[count++] = argument;
  }
  argv[count] = nullptr;
  fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    for (int fd = 0; fd <= 15; ++fd)
      ::close(fd);
    // Descriptors 0, 1 and 2 in this order: each open takes the lowest free number.
    (void)::open("/dev/null", O_RDONLY);
    (void)::open(consoleLogDevice, O_WRONLY);
    (void)::dup(1);
    // Without the change of directory the program would start outside its new root.
    if (::chroot("/flash") != 0 || ::chdir("/") != 0)
      _exit(127);
    ::execve(path, const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  return got == child ? status : -1;
}

void postInstall(InstallContext&) {
  struct stat status;
  if (::stat("/flash/etc/rc.d/rc.postinstall", &status) == 0)
    (void)runProgram("/bin/bash", {"-c", "/etc/rc.d/rc.postinstall"});
  else
    (void)runProgram("/bin/milo", {"milo"});
  ::sync();
  (void)sys::os().umount("/flash/boot");
  (void)sys::os().umount("/flash");
}

}  // namespace installer
