// The crash capture: handlers on an alternate stack, the crash text written with plain write()
// calls from fixed buffers, and the restart.
#include "base/Crash.h"

#include "base/BaseContext.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/CrashInternal.h"
#include "base/Version.h"

extern char** environ;

namespace crash_internal {

// Reads raw stack words, redzones included: not instrumented.
__attribute__((no_sanitize("address"))) unsigned walkFrames(ContainsFn contains, void const* ranges,
                                                            uintptr_t fp, uintptr_t low, uintptr_t top,
                                                            TakeFn take, void* sink) {
  unsigned taken = 0;
  while (fp >= low && fp % sizeof(uintptr_t) == 0 && fp < top && top - fp >= 2 * sizeof(uintptr_t)) {
    auto const* frame = reinterpret_cast<uintptr_t const*>(fp);
    uintptr_t ret = frame[1];
    if (contains(ranges, ret)) {
      take(sink, ret);
      ++taken;
    }
    uintptr_t next = frame[0];
    if (next <= fp)
      break;
    fp = next;
  }
  return taken;
}

}  // namespace crash_internal

namespace {

// Everything the handler reads, prepared beforehand.
struct Module {
  uintptr_t base;
  uintptr_t end;
  char name[80];
};
constexpr unsigned maxModules = 512;
Module modules[maxModules];
unsigned moduleCount = 0;

constexpr unsigned maxThreads = 256;
struct ThreadSlot {
  std::atomic<uint32_t> tid;
  std::atomic<uintptr_t> top;
};
ThreadSlot threads[maxThreads];

std::atomic<uintptr_t> mainTop{0};
std::atomic<uint32_t> mainTid{0};
char crashPath[4096];
char programPath[4096];
std::atomic<bool> stackDump{false};
std::atomic<bool> inCrash{false};

void defaultStarter(char const* program, char const* argument) {
  pid_t pid = _Fork();
  if (pid != 0)
    return;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  execve(program, argv, environ);
  _exit(127);
}
std::atomic<CrashStarter> starter{&defaultStarter};

uint32_t currentTid() {
  return uint32_t(syscall(SYS_gettid));
}

// Whether a write to fd can neither block nor stop the process: a pipe that nobody reads (full,
// or with its reader gone) would otherwise hold the handler for ever or end it with SIGPIPE.
bool writableNow(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && p.revents == POLLOUT;
}

// An output the restarted program inherits and could not write goes to /dev/null: its first
// log line would stop it before its window shows.
void silenceIfStuck(int fd) {
  if (writableNow(fd))
    return;
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0)
    return;
  dup2(null, fd);
  close(null);
}

// The page size, read when the capture is installed (sysconf is no call for a handler).
std::atomic<uintptr_t> pageSize{4096};

// Whether the byte at `at` can be read, asked of the kernel (which answers EFAULT rather than
// faulting): the process reading one byte of its own memory.
bool readable(uintptr_t at) {
  unsigned char byte = 0;
  iovec local{&byte, 1};
  iovec remote{reinterpret_cast<void*>(at), 1};
  return syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL) == 1;
}

// The lowest address at or above `from`, below top, whose page can be read; top when none can.
// A stack overflow can leave the stack pointer in the guard below the stack (a frame made by
// moving it down before its first write): reading there faulted inside the handler, which
// ended the process with an empty crash text and no restart. The stack above the first
// readable page is readable to its top.
uintptr_t firstReadableAbove(uintptr_t from, uintptr_t top) {
  uintptr_t page = pageSize.load(std::memory_order_relaxed);
  for (uintptr_t at = from & ~(page - 1); at < top; at += page) {
    uintptr_t probe = at > from ? at : from;
    if (readable(probe))
      return probe;
  }
  return top;
}

bool inModuleTable(void const*, uintptr_t address) {
  for (unsigned i = 0; i < moduleCount; ++i)
    if (modules[i].base <= address && address <= modules[i].end)
      return true;
  return false;
}

// Buffered writing with write(2) only.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  ~Writer() { flush(); }

  void flush() {
    char const* p = buf_;
    if (fd_ == 1 && !writableNow(fd_))
      used_ = 0;
    while (used_ > 0 && fd_ >= 0) {
      ssize_t n = ::write(fd_, p, used_);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      p += n;
      used_ -= unsigned(n);
    }
    used_ = 0;
  }
  Writer& text(char const* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (used_ == sizeof buf_)
        flush();
      buf_[used_++] = s[i];
    }
    return *this;
  }
  Writer& text(char const* s) { return text(s, std::strlen(s)); }
  Writer& hex(uint64_t v) {
    char digits[16];
    unsigned n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v);
    while (n)
      text(&digits[--n], 1);
    return *this;
  }
  Writer& dec(uint64_t v) {
    char digits[20];
    unsigned n = 0;
    do {
      digits[n++] = char('0' + v % 10);
      v /= 10;
    } while (v);
    while (n)
      text(&digits[--n], 1);
    return *this;
  }

 private:
  int fd_;
  unsigned used_ = 0;
  char buf_[2048];
};

// The first 50 addresses and a ring of the last 100.
struct Trace {
  static constexpr unsigned headSize = 50;
  static constexpr unsigned ringSize = 100;
  uintptr_t head[headSize];
  uintptr_t ring[ringSize];
  unsigned count = 0;

  static void take(void* self, uintptr_t address) {
    auto* t = static_cast<Trace*>(self);
    if (t->count < headSize)
      t->head[t->count] = address;
    t->ring[t->count % ringSize] = address;
    ++t->count;
  }
  // The i-th of the last min(count, 100) addresses.
  uintptr_t last(unsigned i) const {
    unsigned n = std::min(count, ringSize);
    return ring[(count - n + i) % ringSize];
  }
  bool holdsIn(uintptr_t base, uintptr_t end) const {
    unsigned n = std::min(count, ringSize);
    for (unsigned i = 0; i < n; ++i)
      if (base <= last(i) && last(i) <= end)
        return true;
    for (unsigned i = 0; i < std::min(count, headSize); ++i)
      if (base <= head[i] && head[i] <= end)
        return true;
    return false;
  }
};

struct CountSink {
  static void take(void*, uintptr_t) {}
};

unsigned workerCount() {
  unsigned n = 0;
  for (auto const& slot : threads)
    if (slot.tid.load(std::memory_order_relaxed) != 0)
      ++n;
  return n;
}

void onSignal(int signal, siginfo_t* info, void* ucontext) {
  // A second thread faulting while a report is written waits for the process to end.
  if (inCrash.exchange(true)) {
    for (;;)
      pause();
  }
  crashFilter(signal, info, ucontext);
  // The handler was reset on entry; the signal is blocked until the handler returns, so the
  // process then ends with it, also for signals that would not repeat (a trap).
  raise(signal);
}

constexpr int caughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

// One alternate stack per thread, kept for the thread's life (freed by leaveCrashThread).
thread_local void* altStackArea = nullptr;

void giveAltStack() {
  if (altStackArea)
    return;
  size_t size = 64 * 1024;
  altStackArea = std::malloc(size);
  if (!altStackArea)
    return;
  stack_t ss{};
  ss.ss_sp = altStackArea;
  ss.ss_size = size;
  sigaltstack(&ss, nullptr);
}

void dropAltStack() {
  if (!altStackArea)
    return;
  stack_t ss{};
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
  std::free(altStackArea);
  altStackArea = nullptr;
}

}  // namespace

char const* exceptionName(uint32_t code) {
  switch (code) {
    case 0x80000002:
      return "DATATYPE MISALIGNMENT";
    case 0x80000003:
      return "BREAKPOINT";
    case 0xC0000005:
      return "ACCESS VIOLATION";
    case 0xC000001D:
      return "ILLEGAL INSTRUCTION";
    case 0xC000008D:
      return "FLT DENORMAL OPERAND";
    case 0xC000008E:
      return "FLT DIVIDE BY ZERO";
    case 0xC000008F:
      return "FLT INEXACT RESULT";
    case 0xC0000090:
      return "FLT INVALID OPERATION";
    case 0xC0000091:
      return "FLT OVERFLOW";
    case 0xC0000092:
      return "FLT STACK CHECK";
    case 0xC0000093:
      return "FLT UNDERFLOW";
    case 0xC0000094:
      return "INT DIVIDE BY ZERO";
    case 0xC0000096:
      return "PRIV INSTRUCTION";
    case 0xC00000FD:
      return "STACK OVERFLOW";
    default:
      return nullptr;
  }
}

uint32_t exceptionCodeOf(int signal, siginfo_t const* info, uintptr_t sp) {
  int code = info ? info->si_code : 0;
  switch (signal) {
    case SIGSEGV: {
      // A fault just below the stack pointer is the stack running into its guard.
      auto at = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
      if (at && at < sp + 256 && sp - at < 64 * 1024)
        return 0xC00000FD;
      return 0xC0000005;
    }
    case SIGBUS:
      return code == BUS_ADRALN ? 0x80000002 : 0xC0000005;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
      return 0x80000003;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return 0xC0000094;
        case FPE_INTOVF:
          return 0xC0000095;
        case FPE_FLTDIV:
          return 0xC000008E;
        case FPE_FLTOVF:
          return 0xC0000091;
        case FPE_FLTUND:
          return 0xC0000093;
        case FPE_FLTRES:
          return 0xC000008F;
        case FPE_FLTINV:
          return 0xC0000090;
        default:
          return 0xC00002B5;  // multiple floating-point faults
      }
    default:
      return 0xE0000000u | uint32_t(signal);
  }
}

void setCrashModules(vector<ModuleRecord> const& list) {
  unsigned n = 0;
  for (unsigned i = 0; i < list.size() && n < maxModules; ++i, ++n) {
    modules[n].base = list[i].base;
    modules[n].end = list[i].end;
    std::snprintf(modules[n].name, sizeof modules[n].name, "%s", list[i].name.c_str());
  }
  std::sort(modules, modules + n, [](Module const& a, Module const& b) { return a.base < b.base; });
  moduleCount = n;
}

void setCrashStarter(CrashStarter s) {
  starter.store(s ? s : &defaultStarter);
}

void setCrashFilePath(char const* path) {
  std::snprintf(crashPath, sizeof crashPath, "%s", path);
}

void setCrashStackDump(bool on) {
  stackDump.store(on);
}

void installCrashHandler(void const* stackTop) {
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0)
    pageSize.store(uintptr_t(page));
  mainTop.store(reinterpret_cast<uintptr_t>(stackTop));
  mainTid.store(currentTid());
  vector<ModuleRecord> list = getModules(cout);
  setCrashModules(list);
  if (base) {
    base->mainStackTop = stackTop;
    base->mainThreadId = mainTid.load();
    base->modules = std::move(list);
  }
  string dir = getProgDir();
  if (crashPath[0] == 0)
    setCrashFilePath((dir + "data/crash.txt").c_str());
  ssize_t n = readlink("/proc/self/exe", programPath, sizeof programPath - 1);
  programPath[n > 0 ? n : 0] = 0;
  giveAltStack();
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // A fault inside the handler finds its signal blocked and ends the process at once.
  for (int s : caughtSignals)
    sigaddset(&action.sa_mask, s);
  for (int s : caughtSignals)
    sigaction(s, &action, nullptr);
}

void enterCrashThread(void const* stackTop) {
  uint32_t tid = currentTid();
  for (auto& slot : threads) {
    uint32_t expected = 0;
    // Claimed first, written after: a thread that stored its top and then lost the slot to
    // another could have stored it after the winner, whose report then used a foreign stack.
    if (slot.tid.compare_exchange_strong(expected, tid)) {
      slot.top.store(reinterpret_cast<uintptr_t>(stackTop));
      break;
    }
  }
  giveAltStack();
}

void leaveCrashThread() {
  uint32_t tid = currentTid();
  for (auto& slot : threads)
    if (slot.tid.load() == tid) {
      slot.tid.store(0);
      break;
    }
  dropAltStack();
}

// Reads the raw stack (scan and dump): not instrumented.
__attribute__((no_sanitize("address"))) void writeCrashText(int fd, CrashContext const& c, uintptr_t top) {
  Writer w(fd);
  w.text(programVersion).text(" ");
  if (char const* name = exceptionName(c.code))
    w.text(name);
  else
    w.text("UNKNOWN EXCEPTION ").hex(c.code);
  w.text(" at: ").hex(c.address).text("\n\n");

  w.text("rip=").hex(c.rip).text(" eflags=").hex(c.eflags).text("\n");
  w.text("rdi=").hex(c.rdi).text(" rsi=").hex(c.rsi).text(" rbp=").hex(c.rbp).text(" rsp=").hex(c.rsp).text(
      "\n");
  w.text("rax=").hex(c.rax).text(" rbx=").hex(c.rbx).text(" rcx=").hex(c.rcx).text(" rdx=").hex(c.rdx).text(
      "\n");
  w.text("r8=").hex(c.r8).text(" r9=").hex(c.r9).text(" r10=").hex(c.r10).text(" r11=").hex(c.r11).text("\n");
  w.text("r12=").hex(c.r12).text(" r13=").hex(c.r13).text(" r14=").hex(c.r14).text(" r15=").hex(c.r15).text(
      "\n\n");

  unsigned tailLength = 0;
  char const* tail = debugLogTailBytes(tailLength);
  w.text("log:\n").text(tail, tailLength);
  // What is known for sure goes out before the stack is read: a fault while walking it still
  // leaves the exception, the registers and the log in the file.
  w.flush();

  // The handler runs on its own stack, so the lowest address of the faulting thread's stack that
  // may be read is its stack pointer, or the first mapped page above it.
  Trace trace;
  uintptr_t sp = c.rsp;
  uintptr_t low = firstReadableAbove(sp, top);
  crash_internal::walkFrames(inModuleTable, nullptr, c.rbp, low, top, &Trace::take, &trace);
  if (trace.count == 0) {
    w.text("unreliable ");
    for (uintptr_t at = (low + 7) & ~uintptr_t(7); at < top && top - at >= sizeof(uintptr_t);
         at += sizeof(uintptr_t)) {
      if (crash_internal::walkFrames(inModuleTable, nullptr, at, low, top, &CountSink::take, nullptr) >= 2) {
        crash_internal::walkFrames(inModuleTable, nullptr, at, low, top, &Trace::take, &trace);
        break;
      }
      uintptr_t word = *reinterpret_cast<uintptr_t const*>(at);
      if (inModuleTable(nullptr, word))
        Trace::take(&trace, word);
    }
  }
  w.text("backtrace:\n");
  if (trace.count <= Trace::ringSize) {
    for (unsigned i = 0; i < trace.count; ++i)
      w.hex(trace.last(i)).text("\n");
  } else {
    for (unsigned i = 0; i < Trace::headSize; ++i)
      w.hex(trace.head[i]).text("\n");
    w.text("...\n");
    for (unsigned i = 0; i < Trace::ringSize; ++i)
      w.hex(trace.last(i)).text("\n");
  }

  w.text("\nmodules:\n");
  for (unsigned i = 0; i < moduleCount; ++i)
    if (trace.holdsIn(modules[i].base, modules[i].end))
      w.hex(modules[i].base).text("-").hex(modules[i].end).text("\t").text(modules[i].name).text("\n");
  w.text("\n");

  uintptr_t depth = top > sp ? top - sp : 0;
  w.text("stack: ").dec(workerCount()).text(" ").dec(depth).text("\n");
  if (stackDump.load()) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(low);
    unsigned n = unsigned(std::min<uintptr_t>(top - low, 10000));
    for (unsigned i = 0; i < n; ++i) {
      char hex[2] = {"0123456789abcdef"[bytes[i] >> 4], "0123456789abcdef"[bytes[i] & 15]};
      w.text(hex, 2);
      if ((i + 1) % 16 == 0)
        w.text("\n");
      else if ((i + 1) % 4 == 0)
        w.text(" ");
    }
  }
  w.text("\n");
}

uintptr_t crash_internal::registeredStackTop() {
  uint32_t tid = currentTid();
  uintptr_t top = 0;
  for (auto const& slot : threads)
    if (slot.tid.load() == tid)
      top = slot.top.load();
  if (top == 0 && tid == mainTid.load())
    top = mainTop.load();
  return top;
}

int crashFilter(int signal, siginfo_t* info, void* ucontext) {
  static char const exceptionLine[] = "*** EXCEPTION\n";
  uint32_t tid = currentTid();
  uintptr_t top = crash_internal::registeredStackTop();
  if (top == 0) {
    Writer out(1);
    out.text(exceptionLine).text("unknown thread ").dec(tid).text("\n");
    return 1;
  }

  CrashContext c{};
#if defined(__x86_64__)
  auto const* uc = static_cast<ucontext_t const*>(ucontext);
  greg_t const* g = uc->uc_mcontext.gregs;
  c.rip = uint64_t(g[REG_RIP]);
  c.eflags = uint64_t(g[REG_EFL]);
  c.rdi = uint64_t(g[REG_RDI]);
  c.rsi = uint64_t(g[REG_RSI]);
  c.rbp = uint64_t(g[REG_RBP]);
  c.rsp = uint64_t(g[REG_RSP]);
  c.rax = uint64_t(g[REG_RAX]);
  c.rbx = uint64_t(g[REG_RBX]);
  c.rcx = uint64_t(g[REG_RCX]);
  c.rdx = uint64_t(g[REG_RDX]);
  c.r8 = uint64_t(g[REG_R8]);
  c.r9 = uint64_t(g[REG_R9]);
  c.r10 = uint64_t(g[REG_R10]);
  c.r11 = uint64_t(g[REG_R11]);
  c.r12 = uint64_t(g[REG_R12]);
  c.r13 = uint64_t(g[REG_R13]);
  c.r14 = uint64_t(g[REG_R14]);
  c.r15 = uint64_t(g[REG_R15]);
#endif
  c.address = c.rip;
  c.code = exceptionCodeOf(signal, info, c.rsp);

  // The crash text comes before anything else the handler does: the line on stdout and the
  // restart both depend on things outside the process (a pipe nobody reads, a full process
  // table), and a report lost behind them was a crash nobody could see.
  int fd = open(crashPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    fchmod(fd, 0600);
    writeCrashText(fd, c, top);
    close(fd);
  }
  {
    Writer out(1);
    out.text(exceptionLine);
  }
  silenceIfStuck(1);
  silenceIfStuck(2);
  starter.load()(programPath, "--crashed");
  return 1;
}
