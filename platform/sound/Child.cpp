// Starting the helper processes and reaping them from the message wait.
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Loop.h"

// Starts child processes with posix_spawnp and learns of their end through the message loop. A
// successful spawn is followed by a pidfd handed to watchFd; when it turns readable, the callback
// reaps the child, drops the watch and calls onExit with the raw wait status. So onExit depends on
// the loop running, and a start that returns -1 never calls it. The PATH lookups stand apart from
// this and keep no state.
extern char** environ;

namespace platform::sound {

pid_t startChild(const std::vector<std::string>& argv, int input,
                 std::function<void(pid_t pid, int status)> onExit) {
  ChildOptions options;
  options.input = input;
  return startChild(argv, options, std::move(onExit));
}

// On failure returns -1 and puts an errno value in *error, if given; success leaves 0 there.
pid_t startChild(const std::vector<std::string>& argv, const ChildOptions& options,
                 std::function<void(pid_t pid, int status)> onExit, int* error) {
  int unused = 0;
  int& failure = error ? *error : unused;
  failure = 0;
  if (argv.empty()) {
    failure = EINVAL;
    return -1;
  }
  int input = options.input;
  std::vector<char*> args;
  // The pointers borrow argv's strings, which must stay unchanged until posix_spawnp returns.
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so input is duplicated onto 0 before the closefrom below
  // closes the original.
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.quietOutput)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  // Whatever the program has open (sockets, the display's connection) stays out of the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A player must not stop the program: signals the program ignores or blocks are its own.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags the mask and default set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself and does not report through errno.
  if (rc != 0) {
    failure = rc;
    return -1;
  }
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  bool watched = pidfd >= 0 && watchFd(pidfd, POLLIN, [pid, pidfd, onExit](int, short) {
                   int status = 0;
                   // WNOHANG keeps the loop from blocking; if the child is not yet reapable, the
                   // watch stays for another wake.
                   if (waitpid(pid, &status, WNOHANG) != pid)
                     return;
                   unwatchFd(pidfd);
                   close(pidfd);
                   onExit(pid, status);
                 });
  if (!watched) {
    // Without a descriptor to wait on, nobody would reap the child or hear of its end.
    failure = pidfd >= 0 ? ENOMEM : errno;
    if (pidfd >= 0)
      close(pidfd);
    // SIGKILL cannot be caught, so the blocking wait that follows collects the child.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

bool findProgram(const std::string& program) {
  if (program.empty())
    return false;
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0;
  return !findOnPath(program).empty();
}

std::string findOnPath(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos)
    return {};
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With <=, a trailing colon still yields its empty entry: "/bin:" has size 5, so start 5 gives
  // "", searched as ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string file = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
      return file;
    start = end + 1;
  }
  return {};
}

}  // namespace platform::sound
