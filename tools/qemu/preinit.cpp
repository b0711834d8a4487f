// Test scaffolding for qemu boots: the initramfs's /init. Loads the kernel modules a test needs
// (listed in "/preinit.modules", dependencies first) and then runs "/installer" as "init", so
// that the installer stays the first process and keeps its boot arguments.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void say(const char* format, const char* a, const char* b) {
  char line[512];
  int length = std::snprintf(line, sizeof line, format, a, b);
  if (length > 0)
    (void)!::write(2, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
}

void loadListedModules() {
  FILE* list = std::fopen("/preinit.modules", "r");
  if (!list)
    return;
  char path[512];
  while (std::fgets(path, sizeof path, list)) {
    path[std::strcspn(path, "\r\n")] = '\0';
    if (path[0] == '\0' || path[0] == '#')
      continue;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      say("preinit: cannot open %s: %s\n", path, std::strerror(errno));
      continue;
    }
    if (::syscall(SYS_finit_module, fd, "", 0) != 0 && errno != EEXIST)
      say("preinit: cannot load %s: %s\n", path, std::strerror(errno));
    ::close(fd);
  }
  std::fclose(list);
}

}  // namespace

int main(int argc, char** argv) {
  // The kernel starts /init without descriptors when the image lacks /dev/console.
  if (::fcntl(1, F_GETFD) < 0) {
    int console = ::open("/dev/console", O_RDWR);
    if (console >= 0) {
      ::dup2(console, 0);
      ::dup2(console, 1);
      ::dup2(console, 2);
      if (console > 2)
        ::close(console);
    }
  }
  loadListedModules();
  argv[0] = const_cast<char*>("init");
  ::execv("/installer", argv);
  say("preinit: cannot run %s: %s\n", "/installer", std::strerror(errno));
  return 127;
}
