// Debug output: the log tail, error texts, the program directory, modules, frame chains and back
// traces.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/Debug.h"
#include "runtime/LogOutput.h"
#include "runtime/StringBuf.h"

namespace {

TEST(DebugLog, TailKeepsTheLast200Characters) {
  std::string first(150, 'a'), second(100, 'b');
  first[149] = 'A';
  debugLog(string(first.c_str()));
  debugLog(string(second.c_str()));
  std::string all = first + "\n" + second + "\n";
  EXPECT_EQ(std::string(debugLogTail().c_str()), all.substr(all.size() - 200));
  debugLog("short");
  std::string now = (all + "short\n");
  EXPECT_EQ(std::string(debugLogTail().c_str()), now.substr(now.size() - 200));
  std::string huge(500, 'h');
  debugLog(string(huge.c_str()));
  EXPECT_EQ(std::string(debugLogTail().c_str()), std::string(199, 'h') + "\n");
}

// The base context holds the tail for the rest of the program to read.
TEST(DebugLog, BaseContextHoldsTheTail) {
  BaseContext context;
  debugLog("in the context");
  EXPECT_EQ(std::string(base->logTail.c_str()), std::string(debugLogTail().c_str()));
  EXPECT_NE(std::string(base->logTail.c_str()).find("in the context\n"), std::string::npos);
}

TEST(ErrorText, NumberColonSystemText) {
  EXPECT_EQ(std::string(formatErrorText(2).c_str()), std::string("2:") + std::strerror(2));
  EXPECT_EQ(formatErrorText(99999), "99999:");
  errno = EACCES;
  EXPECT_EQ(std::string(getLastErrorText().c_str()), std::to_string(EACCES) + ":" + std::strerror(EACCES));
  EXPECT_EQ(getLastWsaErrorText(ECONNREFUSED), formatErrorText(ECONNREFUSED));
}

TEST(ProgDir, IsTheExecutablesDirectoryWithASlash) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(n, 0);
  std::string exe(path, size_t(n));
  EXPECT_EQ(std::string(getProgDir().c_str()), exe.substr(0, exe.rfind('/') + 1));
}

int anchorFunction(int x) {
  return x * 3;
}

TEST(Modules, HoldTheProgramAndItsLibraries) {
  vector<ModuleRecord> modules = getModules(cout);
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(modules[0].name, "base_tests");
  bool libc = false;
  for (auto const& m : modules) {
    EXPECT_LT(m.base, m.end);
    libc = libc || std::string(m.name.c_str()).rfind("libc.so", 0) == 0;
  }
  EXPECT_TRUE(libc);
  EXPECT_TRUE(isInModules(modules, reinterpret_cast<uintptr_t>(&anchorFunction)));
  EXPECT_FALSE(isInModules(modules, 0));
}

TEST(Modules, PrintedSortedAndChosenByAddress) {
  vector<ModuleRecord> modules;
  modules.push_back(ModuleRecord{"two", 0x2000, 0x2fff});
  modules.push_back(ModuleRecord{"one", 0x1000, 0x1fff});
  modules.push_back(ModuleRecord{"three", 0x3000, 0x3fff});
  stringbuf all;
  ostream os(&all);
  printModules(os, modules, true, vector<uintptr_t>());
  EXPECT_EQ(all.str(), "modules:\n1000-1fff\tone\n2000-2fff\ttwo\n3000-3fff\tthree\n");
  stringbuf some;
  ostream os2(&some);
  printModules(os2, modules, false, vector<uintptr_t>{0x3000, 0x1fff, 0x5000});
  EXPECT_EQ(some.str(), "modules:\n1000-1fff\tone\n3000-3fff\tthree\n");
}

TEST(FrameChain, FollowsSavedFramePointersBelowTheTop) {
  vector<ModuleRecord> modules = getModules(cout);
  auto code = reinterpret_cast<uintptr_t>(&anchorFunction);
  uintptr_t stack[40] = {};
  // Frames at every fourth word: {saved frame pointer, return address}.
  for (unsigned k = 0; k < 9; ++k) {
    stack[4 * k] = reinterpret_cast<uintptr_t>(&stack[4 * (k + 1)]);
    stack[4 * k + 1] = k == 3 ? 0x10 : code + k;  // one address outside every module
  }
  auto top = reinterpret_cast<uintptr_t>(&stack[40]);
  vector<uintptr_t> found = walkFrameChain(modules, reinterpret_cast<uintptr_t>(&stack[0]), top);
  ASSERT_EQ(found.size(), 8u);  // nine frames minus the foreign address
  EXPECT_EQ(found[0], code);
  EXPECT_EQ(found[3], code + 4);
  // A frame pointing at itself ends the walk.
  stack[8] = reinterpret_cast<uintptr_t>(&stack[8]);
  EXPECT_EQ(walkFrameChain(modules, reinterpret_cast<uintptr_t>(&stack[0]), top).size(), 3u);
  // Nothing at or above the top is read.
  EXPECT_TRUE(walkFrameChain(modules, top, top).empty());
}

TEST(Backtrace, StartsAtTheCaller) {
  vector<uintptr_t> frames = captureBacktrace(5);
  EXPECT_GE(frames.size(), 3u);
  EXPECT_LE(frames.size(), 5u);
  EXPECT_TRUE(captureBacktrace(0).empty());
  string text = getBacktrace(4);
  std::string s(text.c_str());
  ASSERT_EQ(s.rfind("backtrace:[", 0), 0u) << s;
  EXPECT_EQ(s.back(), ']');
  // The first address lies in this test program.
  vector<ModuleRecord> modules = getModules(cout);
  uintptr_t first = std::stoull(s.substr(11), nullptr, 16);
  EXPECT_TRUE(modules[0].base <= first && first <= modules[0].end) << s;
}

// Each write on a packet socket arrives as one packet: the writes a buffer made, one by one.
std::vector<std::string> packets(int fd) {
  std::vector<std::string> got;
  char data[200000];
  for (;;) {
    ssize_t n = recv(fd, data, sizeof data, MSG_DONTWAIT);
    if (n <= 0)
      return got;
    got.emplace_back(data, size_t(n));
  }
}

TEST(LogOutput, EachLineIsOneWriteWhateverItsLength) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  {
    LineWriteBuf buf(fds[1]);
    ostream os(&buf);
    std::string const long1(1000, 'a'), long2(5000, 'b'), short1 = "short";
    os << "start " << long1.c_str() << endl;
    os << short1.c_str() << endl;
    EXPECT_TRUE(packets(fds[0]) == (std::vector<std::string>{"start " + long1 + "\n", "short\n"}));
    // Two lines with no flush between them, the second unfinished when the area fills: the
    // finished one goes, the other waits for its end.
    os << "one\n" << long2.c_str();
    EXPECT_TRUE(packets(fds[0]) == (std::vector<std::string>{"one\n"}));
    os << "!" << endl;
    EXPECT_TRUE(packets(fds[0]) == (std::vector<std::string>{long2 + "!\n"}));
    // Beyond the limit a line goes in pieces of the limit, nothing lost.
    std::string const huge(LineWriteBuf::lineLimit + 10, 'c');
    os << huge.c_str() << endl;
    std::string joined;
    for (std::string const& p : packets(fds[0]))
      joined += p;
    EXPECT_EQ(joined, huge + "\n");
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(LogOutput, SentToStandardErrorLeavesStandardOutputToTheProgram) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, err), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    sendLogToStandardError();
    std::string const text(700, 'x');
    debugLog(text.c_str());
    (void)!write(1, "page 0 General 1\n", 17);
    cout << "Session " << text.c_str() << endl;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(out[1]);
  char data[4096];
  ssize_t n = read(out[0], data, sizeof data);
  EXPECT_EQ(std::string(data, size_t(n > 0 ? n : 0)), "page 0 General 1\n");
  std::string const text(700, 'x');
  EXPECT_TRUE(packets(err[0]) ==
              (std::vector<std::string>{"DEBUG: " + text + "\n", "Session " + text + "\n"}));
  close(out[0]);
  close(err[0]);
  close(err[1]);
}

}  // namespace
