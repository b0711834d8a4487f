// The crash report of a service process: a child with a Runner dies of SIGSEGV (and of an
// assertion) while a dispatch context is pushed; the report goes to its standard output.
#include <gtest/gtest.h>
#include <regex.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "message/Message.h"
#include "service/Assert.h"
#include "service/CrashLogger.h"
#include "service/Runner.h"

namespace {

struct ChildResult {
  std::string out;
  int status = 0;
};

// Runs `body` in a child whose standard output is collected.
template <class F>
ChildResult runChild(F body) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    body();
    _exit(0);
  }
  close(p[1]);
  ChildResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0)
    r.out.append(buf, size_t(n));
  close(p[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

// The report's first line: this program's path as the kernel gives it, cut at the 200 bytes the
// report keeps of it (a deep checkout's build folder gives a longer one).
std::string reportedProgram() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 ? std::string(path, size_t(std::min<ssize_t>(n, 200))) : std::string();
}

bool matches(std::string const& text, char const* pattern) {
  regex_t rx;
  if (regcomp(&rx, pattern, REG_EXTENDED | REG_NOSUB) != 0)
    return false;
  bool found = regexec(&rx, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&rx);
  return found;
}

// The runner takes the end of its own frame's page as the stack top, so the fault happens a few
// pages below that frame: the dump then has bytes to show wherever the stack starts in its page.
// Kept out of every interprocedural step: with the constant address of its one caller propagated
// into it, the optimiser took the store for one into an object of no size and warned.
__attribute__((noipa)) void crashHere(int volatile* where) {
  char volatile* below = static_cast<char volatile*>(__builtin_alloca(3 * 4096));
  below[0] = 0;
  *where = 1;
}

TEST(CrashLogger, SegmentationFaultReportThenDeathBySameSignal) {
  ChildResult r = runChild([] {
    ob::Runner runner;
    ob::message msg;
    msg.set<ob::U32>(ob::SYS_CMD, 0xFE0004);
    ob::CrashContext context("Looper::dispatchMessage", 7, &msg);
    crashHere(reinterpret_cast<int volatile*>(uintptr_t(16)));
  });
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.out;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  std::string const& out = r.out;
  struct Expect {
    char const* pattern;
  } const expected[] = {
      {"\n\n/.*\n--- signal=11 -{44}\n\n"},
      {"rip=0x[0-9a-f]{16} eflags=0x[0-9a-f]{16}\n"},
      {"rdi=0x[0-9a-f]{16} rsi=0x[0-9a-f]{16} rbp=0x[0-9a-f]{16} rsp=0x[0-9a-f]{16}\n"},
      {"rax=0x[0-9a-f]{16} rbx=0x[0-9a-f]{16} rcx=0x[0-9a-f]{16} rdx=0x[0-9a-f]{16}\n"},
      {"\nmaps:\n[0-9a-f]+-[0-9a-f]+ r-xp "},
      {"\nstack: 0x[0-9a-f]{16} - 0x[0-9a-f]{16} \n([0-9a-f]{2} ){32}\n([0-9a-f]{2} ){32}\n"},
      {"\ncode: 0x[0-9a-f]{16}\n([0-9a-f]{2} ){16}"},
      {"\nbacktrace: (0x[0-9a-f]{8,} )*"},  // frames only where frame pointers are kept
      {"extra 0x[0-9a-f]{16}\nLooper::dispatchMessage Handler: 7\n"},
      {"died with signal 11 on [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n"},
  };
  for (Expect const& e : expected)
    EXPECT_TRUE(matches(out, e.pattern)) << e.pattern << "\n--- report:\n" << out;
  std::string const program = reportedProgram();
  ASSERT_FALSE(program.empty());
  EXPECT_NE(out.find("\n\n" + program + "\n--- signal=11 "), std::string::npos) << program << "\n" << out;
  // The dispatched message's dump follows its record.
  EXPECT_NE(out.find("[SYS_CMD]=CMD_GETALL"), std::string::npos) << out;
  // Memory maps list only code.
  std::string maps = out.substr(out.find("\nmaps:\n") + 7);
  maps = maps.substr(0, maps.find("\nstack:"));
  EXPECT_EQ(maps.find(" rw-p "), std::string::npos);
}

TEST(CrashLogger, AssertionIsTheAbortCause) {
  ChildResult r = runChild([] {
    ob::Runner runner;
    SERVICE_ASSERT(1 + 1 == 3, "looper", 523);
  });
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.out;
  EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
  EXPECT_NE(r.out.find("--- signal=6 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n\nabort cause: looper:523: assertion \"1 + 1 == 3\" failed"), std::string::npos)
      << r.out;
}

TEST(CrashLogger, ReportOnRequestLeavesTheProcessRunning) {
  ChildResult r = runChild([] {
    ob::Runner runner;
    raise(SIGUSR2);
    (void)!write(1, "still here\n", 11);
  });
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_NE(r.out.find("--- signal=" + std::to_string(SIGUSR2) + " "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("died with signal"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("still here\n"), std::string::npos) << r.out;
}

}  // namespace
