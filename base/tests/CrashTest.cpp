// Crash capture: the crash text's sections from synthetic faults, and real faults and assertions
// in forked children with the restart seen through a replaced starter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Assert.h"
#include "base/BaseContext.h"
#include "base/Crash.h"
#include "base/CrashInternal.h"
#include "base/Mutex.h"
#include "base/Timer.h"
#include "base/TimerManager.h"
#include "platform/Win32.h"

namespace {

std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string hex(uintptr_t v) {
  std::ostringstream s;
  s << std::hex << v;
  return s.str();
}

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/crashtestXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A stack top some way above the caller's frame, as a program's entry registers its own. Worked
// out as a number: a pointer moved 64 ints past a single local points outside any object.
void const* stackTopAbove(int const* local) {
  return reinterpret_cast<void const*>(reinterpret_cast<uintptr_t>(local) + 64 * sizeof(int));
}

int codeAnchor(int x) {
  return x + 1;
}

// Writes a crash text for a synthetic context into a file and answers it.
std::string crashText(CrashContext const& c, uintptr_t top) {
  TempDir dir;
  std::string path = dir.path + "/crash.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  writeCrashText(fd, c, top);
  close(fd);
  return readFile(path);
}

TEST(CrashText, ExceptionNames) {
  EXPECT_STREQ(exceptionName(0xC0000005), "ACCESS VIOLATION");
  EXPECT_STREQ(exceptionName(0xC00000FD), "STACK OVERFLOW");
  EXPECT_STREQ(exceptionName(0x80000003), "BREAKPOINT");
  EXPECT_EQ(exceptionName(0xE06D7363), nullptr);
  CrashContext c{};
  c.code = 0xE06D7363;
  c.address = 0x401000;
  std::string text = crashText(c, 0);
  EXPECT_EQ(text.rfind("6.43 UNKNOWN EXCEPTION e06d7363 at: 401000\n\n", 0), 0u) << text;
}

TEST(CrashText, SectionsInOrderWithALongBacktraceCut) {
  setCrashModules(getModules(cout));
  setCrashStackDump(false);
  debugLog("last words");
  // 150 frames {saved frame pointer, return address} on a synthetic stack.
  std::vector<uintptr_t> stack(2 * 150 + 2, 0);
  auto code = reinterpret_cast<uintptr_t>(&codeAnchor);
  for (unsigned k = 0; k < 150; ++k) {
    stack[2 * k] = reinterpret_cast<uintptr_t>(&stack[2 * (k + 1)]);
    stack[2 * k + 1] = code + k;
  }
  CrashContext c{};
  c.code = 0xC0000005;
  c.rip = c.address = code;
  c.rsp = c.rbp = reinterpret_cast<uintptr_t>(&stack[0]);
  c.rax = 0xabc;
  uintptr_t top = reinterpret_cast<uintptr_t>(stack.data() + stack.size());
  std::string text = crashText(c, top);

  std::string expected = "6.43 ACCESS VIOLATION at: " + hex(code) + "\n\nrip=" + hex(code) + " eflags=0\n";
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  EXPECT_NE(text.find("\nrax=abc rbx=0 rcx=0 rdx=0\n"), std::string::npos) << text;
  size_t log = text.find("\n\nlog:\n");
  size_t words = text.find("last words\nbacktrace:\n");
  size_t modules = text.find("\n\nmodules:\n");
  size_t stackLine = text.find("\n\nstack: 0 " + std::to_string(top - c.rsp) + "\n");
  ASSERT_NE(log, std::string::npos) << text;
  ASSERT_NE(words, std::string::npos) << text;
  ASSERT_NE(modules, std::string::npos) << text;
  ASSERT_NE(stackLine, std::string::npos) << text;
  EXPECT_LT(log, words);
  EXPECT_LT(words, modules);
  EXPECT_LT(modules, stackLine);

  // 50 lines, "...", the last 100.
  std::string trace;
  for (unsigned k = 0; k < 50; ++k)
    trace += hex(code + k) + "\n";
  trace += "...\n";
  for (unsigned k = 50; k < 150; ++k)
    trace += hex(code + k) + "\n";
  EXPECT_NE(text.find("backtrace:\n" + trace + "\nmodules:\n"), std::string::npos) << text;
  // Only the module holding the addresses: this program.
  std::string moduleLines = text.substr(modules + 11, stackLine - modules - 11);
  EXPECT_NE(moduleLines.find("\tbase_tests"), std::string::npos) << moduleLines;
  EXPECT_EQ(moduleLines.find("libc"), std::string::npos) << moduleLines;
  // The dump is off: the stack line is followed by an empty line alone.
  EXPECT_EQ(text.substr(stackLine + 2 + 9 + std::to_string(top - c.rsp).size() + 1), "\n") << text;
}

TEST(CrashText, ShortBacktraceIsWrittenWhole) {
  setCrashModules(getModules(cout));
  std::vector<uintptr_t> stack(2 * 100 + 2, 0);
  auto code = reinterpret_cast<uintptr_t>(&codeAnchor);
  for (unsigned k = 0; k < 100; ++k) {
    stack[2 * k] = reinterpret_cast<uintptr_t>(&stack[2 * (k + 1)]);
    stack[2 * k + 1] = code + k;
  }
  CrashContext c{};
  c.rsp = c.rbp = reinterpret_cast<uintptr_t>(&stack[0]);
  std::string text = crashText(c, reinterpret_cast<uintptr_t>(stack.data() + stack.size()));
  std::string trace;
  for (unsigned k = 0; k < 100; ++k)
    trace += hex(code + k) + "\n";
  EXPECT_NE(text.find("backtrace:\n" + trace + "\nmodules:\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("unreliable"), std::string::npos);
}

TEST(CrashText, UnreliableScanAndAStackOf100Bytes) {
  setCrashModules(getModules(cout));
  debugLog("last words");  // the tail this test looks for, whatever ran before it
  setCrashStackDump(true);
  alignas(16) unsigned char bytes[112] = {};
  for (unsigned i = 0; i < 100; ++i)
    bytes[i] = (unsigned char)(i * 7);
  // One word that points into this program, found by the scan when the frame chain is empty.
  auto code = reinterpret_cast<uintptr_t>(&codeAnchor);
  std::memcpy(bytes + 48, &code, sizeof code);
  CrashContext c{};
  c.rsp = reinterpret_cast<uintptr_t>(bytes);
  c.rbp = 0;
  std::string text = crashText(c, c.rsp + 100);
  setCrashStackDump(false);
  EXPECT_NE(text.find("last words\n"), std::string::npos);
  EXPECT_NE(text.find("unreliable backtrace:\n" + hex(code) + "\n\nmodules:\n"), std::string::npos) << text;
  std::string dump;
  for (unsigned i = 0; i < 100; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", bytes[i]);
    dump += b;
    dump += (i + 1) % 16 == 0 ? "\n" : (i + 1) % 4 == 0 ? " " : "";
  }
  std::string tail = "stack: 0 100\n" + dump + "\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A stack overflow may leave the stack pointer in the guard page below the stack (a frame made
// by moving it down before the first write), and the frame pointer no frame (a function that
// keeps another value there): the scan and the dump then start at the first readable page above
// it. They read from the stack pointer itself, the handler faulted in turn, and the process
// ended with an empty crash text and no restart. In a forked child, which such a read ends.
TEST(CrashText, AStackPointerInTheGuardPageIsNotRead) {
  setCrashModules(getModules(cout));
  long page = sysconf(_SC_PAGESIZE);
  auto* area = static_cast<unsigned char*>(
      mmap(nullptr, 3 * size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area, size_t(page), PROT_NONE), 0);
  unsigned char* stack = area + page;
  for (long i = 0; i < 2 * page; ++i)
    stack[i] = (unsigned char)(i * 5);
  auto code = reinterpret_cast<uintptr_t>(&codeAnchor);
  std::memcpy(stack + 64, &code, sizeof code);
  CrashContext c{};
  c.rsp = reinterpret_cast<uintptr_t>(area) + 64;
  c.rbp = 0x12345;  // no frame
  uintptr_t top = reinterpret_cast<uintptr_t>(area) + 3 * uintptr_t(page);
  TempDir dir;
  std::string path = dir.path + "/crash.txt";
  pid_t pid = fork();
  if (pid == 0) {
    setCrashStackDump(true);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    writeCrashText(fd, c, top);
    close(fd);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  char first[16];
  std::snprintf(first, sizeof first, "%02x%02x%02x%02x ", stack[0], stack[1], stack[2], stack[3]);
  munmap(area, 3 * size_t(page));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer faulted: " << status;
  std::string text = readFile(path);
  EXPECT_NE(text.find("unreliable backtrace:\n" + hex(code) + "\n\nmodules:\n"), std::string::npos) << text;
  size_t stackLine = text.find("\nstack: 0 " + std::to_string(top - c.rsp) + "\n");
  ASSERT_NE(stackLine, std::string::npos) << text;
  // The dump shows the readable stack from its first byte.
  EXPECT_EQ(text.substr(text.find('\n', stackLine + 1) + 1, 9), first) << text.substr(stackLine, 200);
}

// In a forked child: runs body with the crash capture installed, stdout going to a file, and a
// starter that records its arguments. Answers the wait status.
std::string startedWith;

int runCrashingChild(TempDir const& dir, void (*body)()) {
  pid_t pid = fork();
  if (pid == 0) {
    int out = open((dir.path + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    startedWith = dir.path + "/started";
    setCrashFilePath((dir.path + "/crash.txt").c_str());
    setCrashStarter([](char const* program, char const* argument) {
      int fd = open(startedWith.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ssize_t ignored = write(fd, program, strlen(program));
      ignored = write(fd, " ", 1);
      ignored = write(fd, argument, strlen(argument));
      (void)ignored;
      close(fd);
    });
    int here = 0;
    installCrashHandler(stackTopAbove(&here));
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string exePath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? size_t(n) : 0);
}

TEST(CrashCapture, FailedAssertionWritesTheReportAndRestarts) {
  TempDir dir;
  int line = __LINE__ + 3;
  int status = runCrashingChild(dir, [] {
    debugLog("about to fail");
    ZORV_ASSERT(1 + 1 == 3);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::string out = readFile(dir.path + "/stdout");
  std::string bug = "BUG in zorv version 6.43: ASSERT 1 + 1 == 3 failed in ";
  size_t at = out.find(bug);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find(" at " __FILE__ ":" + std::to_string(line) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("*** EXCEPTION\n"), std::string::npos) << out;

  struct stat st;
  ASSERT_EQ(stat((dir.path + "/crash.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = readFile(dir.path + "/crash.txt");
  EXPECT_EQ(text.rfind("6.43 ACCESS VIOLATION at: ", 0), 0u) << text;
  size_t log = text.find("log:\n");
  EXPECT_NE(text.find("about to fail\n", log), std::string::npos) << text;
  size_t trace = text.find("backtrace:\n", log);
  size_t modules = text.find("modules:\n", trace);
  size_t stack = text.find("stack: 0 ", modules);
  EXPECT_NE(trace, std::string::npos) << text;
  EXPECT_NE(modules, std::string::npos) << text;
  EXPECT_NE(stack, std::string::npos) << text;
  EXPECT_EQ(readFile(dir.path + "/started"), exePath() + " --crashed");
}

// Broken invariants inside base take the program's one assertion path: the BUG line, the crash
// text and the restart, like any failed assertion.
TEST(CrashCapture, BrokenInvariantsOfBaseTakeTheAssertionPath) {
  struct Case {
    char const* name;
    void (*body)();
    char const* line;
  };
  Case const cases[] = {
      {"unlocking a free mutex",
       [] {
         Mutex m;
         m.unlock();
       },
       "ASSERT 0 failed in void Mutex::unlock() at base/thread:42\n"},
      {"a timer without a manager", [] { ref_ptr<Timer> t = new Timer(10, [] {}); },
       "ASSERT base->timerManager failed in Timer::Timer(unsigned int, function<void()>&&) at "
       "base/timer:0\n"},
      {"SetTimer failing when a timer is added",
       [] {
         BaseContext context;
         DestroyWindow(base->timerManager->handle());
         ref_ptr<Timer> t = new Timer(10, [] {});
       },
       "ASSERT SetTimer(handle, 0, timeout, NULL) failed in void TimerManager::add(unsigned int, Timer*) at "
       "base/timer:107\n"},
      {"SetTimer failing after a firing pass",
       [] {
         BaseContext context;
         // Far enough ahead to be still pending however slowly the child runs.
         ref_ptr<Timer> t = new Timer(1000000, [] {});
         DestroyWindow(base->timerManager->handle());
         base->timerManager->onTimer(nullptr);
       },
       "ASSERT SetTimer(handle, 0, delta, NULL) failed in void TimerManager::onTimer(IMsgEvent*) at "
       "base/timer:78\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    int status = runCrashingChild(dir, c.body);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string out = readFile(dir.path + "/stdout");
    EXPECT_NE(out.find(std::string("BUG in zorv version 6.43: ") + c.line), std::string::npos) << out;
    std::string text = readFile(dir.path + "/crash.txt");
    EXPECT_EQ(text.rfind("6.43 ACCESS VIOLATION at: ", 0), 0u) << text;
    EXPECT_EQ(readFile(dir.path + "/started"), exePath() + " --crashed");
  }
}

TEST(CrashCapture, EachCrashAppendsOneReport) {
  TempDir dir;
  for (int i = 0; i < 2; ++i)
    runCrashingChild(dir, [] { raise(SIGTRAP); });
  std::string text = readFile(dir.path + "/crash.txt");
  size_t first = text.find("6.43 BREAKPOINT at: ");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("6.43 BREAKPOINT at: ", first + 1), std::string::npos) << text;
}

TEST(CrashCapture, RegisteredWorkerThreadIsReported) {
  TempDir dir;
  int status = runCrashingChild(dir, [] {
    std::thread worker([] {
      int top = 0;
      enterCrashThread(stackTopAbove(&top));
      // A real integer division by zero, unseen by the undefined-behaviour checker.
      int a = 1, zero = 0;
      asm volatile("cltd; idivl %1" : "+a"(a) : "r"(zero) : "edx");
    });
    worker.join();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
  std::string text = readFile(dir.path + "/crash.txt");
  EXPECT_EQ(text.rfind("6.43 INT DIVIDE BY ZERO at: ", 0), 0u) << text;
  EXPECT_NE(text.find("\nstack: 1 "), std::string::npos) << text;
}

// Threads registering at the same moment each keep their own stack top. A thread that lost a
// slot to another one had already written its top there, and could do so after the winner: the
// winner's report then walked and dumped between its stack pointer and another thread's top.
TEST(CrashCapture, ThreadsRegisteringTogetherKeepTheirOwnStackTops) {
  constexpr int threadCount = 16;
  constexpr int rounds = 16;
  int mismatches = 0;
  for (int r = 0; r < rounds; ++r) {
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threadCount; ++i)
      workers.emplace_back([&] {
        int top = 0;
        ++ready;
        while (ready.load() < threadCount)
          std::this_thread::yield();
        enterCrashThread(&top);
        if (crash_internal::registeredStackTop() != reinterpret_cast<uintptr_t>(&top))
          ++wrong;
        leaveCrashThread();
      });
    for (auto& w : workers)
      w.join();
    mismatches += wrong.load();
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CrashCapture, UnknownThreadIsOnlyLogged) {
  TempDir dir;
  int status = runCrashingChild(dir, [] {
    std::thread stranger([] { raise(SIGTRAP); });
    stranger.join();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTRAP);
  std::string out = readFile(dir.path + "/stdout");
  EXPECT_NE(out.find("*** EXCEPTION\nunknown thread "), std::string::npos) << out;
  EXPECT_NE(access((dir.path + "/crash.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((dir.path + "/started").c_str(), F_OK), 0);
}

TEST(CrashCapture, FaultInsideTheHandlerEndsTheProcess) {
  TempDir dir;
  pid_t pid = fork();
  if (pid == 0) {
    setCrashFilePath((dir.path + "/crash.txt").c_str());
    // The starter faults in turn: the process must end, not loop.
    setCrashStarter([](char const*, char const*) { raise(SIGSEGV); });
    int here = 0;
    installCrashHandler(stackTopAbove(&here));
    raise(SIGBUS);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  std::string text = readFile(dir.path + "/crash.txt");
  EXPECT_EQ(text.rfind("6.43 ACCESS VIOLATION at: ", 0), 0u) << text;
  EXPECT_EQ(text.find("6.43", 1), std::string::npos) << text;
}

}  // namespace

namespace {

// Deep recursion the optimiser cannot turn into a loop: the stack runs into its guard.
__attribute__((noinline)) int recurseWithoutEnd(int depth) {
  volatile char pad[256];
  pad[0] = char(depth);
  if (depth < 0)
    return 0;
  return recurseWithoutEnd(depth + 1) + pad[0];
}

// Like runCrashingChild, but stdout and stderr are a pipe already full that nobody reads, as for
// a program started by something that stopped reading its output. The wait for the child ends
// when it ends, or after a minute with the child killed (a handler stuck on the pipe).
std::string stuckStarterPath;

int runCrashingChildOnAFullPipe(TempDir const& dir, void (*body)(), bool& ended) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  char block[4096] = {};
  while (write(ends[1], block, sizeof block) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    stuckStarterPath = dir.path + "/started";
    setCrashFilePath((dir.path + "/crash.txt").c_str());
    setCrashStarter([](char const* program, char const* argument) {
      int fd = open(stuckStarterPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ssize_t ignored = write(fd, program, strlen(program));
      ignored = write(fd, " ", 1);
      ignored = write(fd, argument, strlen(argument));
      // What the restarted program would inherit as its stdout and stderr.
      for (int out = 1; out <= 2; ++out) {
        struct stat st {};
        fstat(out, &st);
        ignored = write(fd, S_ISFIFO(st.st_mode) ? " pipe" : " other", S_ISFIFO(st.st_mode) ? 5 : 6);
      }
      (void)ignored;
      close(fd);
    });
    int here = 0;
    installCrashHandler(stackTopAbove(&here));
    body();
    _exit(0);
  }
  int status = 0;
  ended = false;
  for (int i = 0; i < 6000 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended)
      usleep(10000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(ends[0]);
  close(ends[1]);
  return status;
}

void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A crash writes its whole text before anything else and then starts the program again, for a
// plain fault and for a stack overflow, in a fresh program folder and in one already used (a
// views file, a key file and an earlier report), with stdout and stderr a pipe nobody reads:
// the line on stdout once came first and held the handler for ever, the report never written.
TEST(CrashCapture, TheWholeTextComesFirstWhateverStdoutIs) {
  struct Way {
    char const* name;
    void (*body)();
    int signal;
    char const* head;
  };
  Way const ways[] = {
      {"fault", [] { raise(SIGSEGV); }, SIGSEGV, "6.43 ACCESS VIOLATION at: "},
      {"stack overflow", [] { (void)recurseWithoutEnd(0); }, SIGSEGV, "6.43 STACK OVERFLOW at: "},
  };
  std::string const earlier = "6.43 BREAKPOINT at: 1234\n\nrip=1234 eflags=0\n\nstack: 0 0\n\n";
  for (bool used : {false, true}) {
    for (Way const& way : ways) {
      SCOPED_TRACE(std::string(way.name) + (used ? " in a used folder" : " in a fresh folder"));
      TempDir dir;
      if (used) {
        writeFile(dir.path + "/zorv.viw", "views");
        writeFile(dir.path + "/zorv.key", std::string(32, 'k'));
        writeFile(dir.path + "/crash.txt", earlier);
      }
      bool ended = false;
      int status = runCrashingChildOnAFullPipe(dir, way.body, ended);
      ASSERT_TRUE(ended) << "the handler never ended";
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), way.signal);
      std::string text = readFile(dir.path + "/crash.txt");
      if (used) {
        ASSERT_EQ(text.rfind(earlier, 0), 0u) << text;
        text = text.substr(earlier.size());
      }
      EXPECT_EQ(text.rfind(way.head, 0), 0u) << text;
      size_t trace = text.find("backtrace:\n");
      size_t modules = text.find("\nmodules:\n", trace);
      size_t stack = text.find("\nstack: ", modules);
      EXPECT_NE(trace, std::string::npos) << text;
      EXPECT_NE(modules, std::string::npos) << text;
      ASSERT_NE(stack, std::string::npos) << text;
      EXPECT_EQ(text.back(), '\n');
      EXPECT_EQ(readFile(dir.path + "/started"), exePath() + " --crashed other other");
    }
  }
}

}  // namespace
