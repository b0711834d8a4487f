// Descriptors of live connections are closed on exec: a program the client starts (the crash
// restart, a tool) must not hold the server connection.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "message/Medium.h"

using namespace testing_transport;

namespace {

// What /proc/self/fd/<fd> names ("socket:[inode]").
std::string fdTarget(int fd) {
  char link[64], target[256];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The targets of every descriptor an executed shell holds, one a line.
std::string descriptorsOfAnExecutedChild() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    execl("/bin/sh", "sh", "-c", "for f in /proc/self/fd/*; do readlink \"$f\"; done; true",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(out[0], chunk, sizeof chunk)) > 0)
    text.append(chunk, size_t(n));
  ::close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

class CloseOnExecTest : public ::testing::Test {
 protected:
  LoopContext loop_;
};

TEST_F(CloseOnExecTest, AnExecutedChildHoldsNeitherAConnectedNorAnAdoptedSocket) {
  Listener listener;
  ref_ptr<ob::Medium> near = new ob::Medium, far = new ob::Medium;
  near->connect(loopbackAddress(), listener.port());
  // An accepted socket without close-on-exec: adopting it must add the flag.
  int raw = listener.accept();
  ASSERT_GE(raw, 0);
  ASSERT_EQ(fcntl(raw, F_SETFD, 0), 0);
  far->adopt(raw);
  ASSERT_TRUE(runUntil([&] { return near->connected() && far->connected(); }));
  std::string nearTarget = fdTarget(near->socket()), farTarget = fdTarget(far->socket());
  ASSERT_EQ(nearTarget.rfind("socket:", 0), 0u) << nearTarget;
  ASSERT_EQ(farTarget.rfind("socket:", 0), 0u) << farTarget;
  std::string seen = descriptorsOfAnExecutedChild();
  EXPECT_NE(seen.find("pipe:"), std::string::npos) << "the child did not list its own output";
  EXPECT_EQ(seen.find(nearTarget), std::string::npos) << seen;
  EXPECT_EQ(seen.find(farTarget), std::string::npos) << seen;
}

}  // namespace
