// Private user and mount namespaces for tests that mount tmpfs file systems of chosen sizes: a
// forked child maps the user to root, makes every mount private, runs the body and exits with
// its answer. Skipped, saying why, where namespaces are refused. Also the small file helpers
// such bodies use on their real paths.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace scratch {

constexpr int skipStatus = 77;

// The whole file, or "<missing>" when it cannot be opened.
inline std::string readFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return "<missing>";
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
    out.append(buffer, n);
  fclose(f);
  return out;
}

inline bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

inline bool writeMap(const char* file, const std::string& text) {
  const int fd = open(file, O_WRONLY);
  if (fd < 0)
    return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

inline bool mountTmpfs(const std::string& path, unsigned long bytes) {
  mkdir(path.c_str(), 0755);
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("scratch", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    fprintf(stderr, "mount %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

// In the forked child: new user and mount namespaces with the user as root and every mount
// private; exits with skipStatus where they are refused.
inline void enterNamespaces() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    fprintf(stderr, "unshare: %s\n", strerror(errno));
    _exit(skipStatus);
  }
  writeMap("/proc/self/setgroups", "deny");
  if (!writeMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    fprintf(stderr, "namespace set-up: %s\n", strerror(errno));
    _exit(skipStatus);
  }
}

// The test's result from the child's exit status: skipped, passed, or failed.
inline void judgeChild(int status) {
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == skipStatus)
    GTEST_SKIP() << "user and mount namespaces are refused here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs the body in a child inside the namespaces, where it may mount tmpfs. The body answers 0
// for success; anything else fails the test (its messages go to stderr).
inline void inScratchNamespace(const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    enterNamespaces();
    const int result = body();
    fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  judgeChild(status);
}

}  // namespace scratch
