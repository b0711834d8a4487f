// The probe requests of the helper's test build (ProbeRequests.h).
#include "drawing/helper/ProbeRequests.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace picture_helper {

namespace {

// The trailing space is part of the mark: sizeof less the terminating NUL gives 11 characters, so
// the command starts right at its action.
constexpr char probeMark[] = "zorv-probe ";

// Takes over the descriptor, a failed open's -1 included, and closes it whatever the write gave.
bool written(int fd) {
  bool ok = fd >= 0 && write(fd, "probe", 5) == 5;
  if (fd >= 0)
    close(fd);
  return ok;
}

bool connected(int fd, sockaddr const* address, socklen_t length) {
  bool ok = fd >= 0 && connect(fd, address, length) == 0;
  if (fd >= 0)
    close(fd);
  return ok;
}

void* threadBody(void*) {
  return nullptr;
}

}  // namespace

std::string probeIn(std::vector<unsigned char> const& bytes) {
  std::string text(bytes.begin(), bytes.end());
  // rfind from position 0 can match only at the very start; 4 is the length of the comment opener,
  // and the mark must follow it directly.
  size_t at = text.rfind("<!--", 0) == 0 ? 4 : 0;
  if (text.compare(at, sizeof probeMark - 1, probeMark) != 0)
    return std::string();
  // For "<!--zorv-probe fork-->" at is 4 and end is 19, which leaves 19 - 4 - 11 = 4 characters,
  // "fork". Without a closing marker the command runs to the end of the bytes.
  size_t end = text.find("-->", at);
  return text.substr(at + sizeof probeMark - 1,
                     end == std::string::npos ? std::string::npos : end - at - (sizeof probeMark - 1));
}

bool tryProbe(std::string const& command) {
  std::istringstream words(command);
  std::string action, first, second;
  // Words split at white space, so a path cannot hold a space; missing words stay empty.
  words >> action >> first >> second;
  // O_EXCL refuses an existing file, so success means that a new one was made.
  if (action == "create")
    return written(open(first.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  // Without O_CREAT a missing file fails.
  if (action == "overwrite")
    return written(open(first.c_str(), O_RDWR | O_CLOEXEC));
  if (action == "remove")
    return unlink(first.c_str()) == 0;
  if (action == "read") {
    int fd = open(first.c_str(), O_RDONLY | O_CLOEXEC);
    char c;
    // An empty file gives 0 bytes and counts as a failure.
    bool ok = fd >= 0 && read(fd, &c, 1) == 1;
    if (fd >= 0)
      close(fd);
    return ok;
  }
  if (action == "connect") {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(first.c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&address),
                     sizeof address);
  }
  if (action == "unix") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, first.c_str(), sizeof address.sun_path - 1);
    return connected(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&address),
                     sizeof address);
  }
  if (action == "exec") {
    // Returns only on failure; on success the new program replaces this process.
    execl(first.c_str(), first.c_str(), second.c_str(), static_cast<char*>(nullptr));
    return false;
  }
  if (action == "fork") {
    pid_t child = fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    if (child == 0)
      _exit(0);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child;
  }
  // Signal 0 delivers nothing and only checks that the process exists and may be signalled.
  if (action == "signal")
    return kill(pid_t(std::atol(first.c_str())), 0) == 0;
  if (action == "environment")
    return std::getenv(first.c_str()) != nullptr;
  if (action == "elsewhere") {
    char folder[4096];
    return getcwd(folder, sizeof folder) && std::strcmp(folder, "/") != 0;
  }
  if (action == "thread") {
    pthread_t thread;
    return pthread_create(&thread, nullptr, threadBody, nullptr) == 0 && pthread_join(thread, nullptr) == 0;
  }
  // An unknown action reads the same as a refused one.
  return false;
}

}  // namespace picture_helper
