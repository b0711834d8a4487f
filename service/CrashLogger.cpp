// The crash logger. Everything here may run inside a signal handler: raw descriptor writes, its
// own number formatting, reads of memory through a fault guard (sigsetjmp), no allocation.
#include "service/CrashLogger.h"

#include <errno.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "service/Assert.h"

namespace ob {

namespace {

// Writes a report about the process when one of the logged signals arrives, then sends that signal
// again under its default action; for SIGUSR2 it reports and returns. crashHandler drives the put
// functions one after another on a single descriptor. Raw stack and code bytes are read between
// armGuard and disarmGuard, while context records are dumped under a second pair of fault
// handlers. Running code links CrashContext records into one process-wide chain, which the handler
// walks from the innermost outwards. The handler gets its input from these file-level variables,
// so installCrashLogger sets the stack top before it installs any action.
CrashContext* innermostContext = nullptr;
uintptr_t crashStackTop = 0;

// A signal and its saved action share an index in the two arrays, so install and remove must walk
// them alike.
int const loggedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE, SIGUSR2};
constexpr int LOGGED = sizeof loggedSignals / sizeof loggedSignals[0];
struct sigaction savedActions[LOGGED];
bool installed = false;

// ---- output ---------------------------------------------------------------------------------------

void put(int fd, char const* text, size_t n) {
  // write may take only part of the text, so the rest is offered again. A zero or failed write
  // drops the remainder, since there is nowhere to report it.
  while (n > 0) {
    ssize_t w = ::write(fd, text, n);
    if (w <= 0)
      return;
    text += w;
    n -= size_t(w);
  }
}

void put(int fd, char const* text) {
  put(fd, text, std::strlen(text));
}

// `value` in `base` (2 to 36, lower-case digits), at least `width` digits with leading zeros.
size_t formatNumber(char* out, uint64_t value, unsigned base, unsigned width) {
  // Digits come out lowest first and are reversed into out, which needs room for them and a
  // terminating zero. The do loop gives zero one digit. With value 10, base 16 and width 2, tmp
  // holds "a0" and out becomes "0a".
  char tmp[72];
  size_t n = 0;
  do {
    unsigned d = unsigned(value % base);
    tmp[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value != 0);
  while (n < width && n < sizeof tmp)
    tmp[n++] = '0';
  for (size_t i = 0; i < n; ++i)
    out[i] = tmp[n - 1 - i];
  out[n] = 0;
  return n;
}

void putNumber(int fd, uint64_t value, unsigned base = 10, unsigned width = 0) {
  char buf[72];
  put(fd, buf, formatNumber(buf, value, base, width));
}

void putHex(int fd, uint64_t value) {
  putNumber(fd, value, 16, 16);
}

// ---- guarded memory reads -------------------------------------------------------------------------

sigjmp_buf guardJump;
// Set only while guardJump holds a live jump point, because jumping to a stale one is undefined.
volatile sig_atomic_t guardArmed = 0;
struct sigaction guardSaved[2];

void guardHandler(int) {
  if (guardArmed)
    siglongjmp(guardJump, 1);
}

void armGuard() {
  struct sigaction a {};
  a.sa_handler = &guardHandler;
  sigemptyset(&a.sa_mask);
  // SA_NODEFER keeps the signal unblocked while its handler runs, and SA_ONSTACK uses the
  // alternate stack if the thread has one.
  a.sa_flags = SA_ONSTACK | SA_NODEFER;
  ::sigaction(SIGSEGV, &a, &guardSaved[0]);
  ::sigaction(SIGBUS, &a, &guardSaved[1]);
}

void disarmGuard() {
  ::sigaction(SIGSEGV, &guardSaved[0], nullptr);
  ::sigaction(SIGBUS, &guardSaved[1], nullptr);
}

// Copies n bytes from an address that may not be mapped; false when a fault ended the copy. Not
// instrumented: the stack it reads holds the sanitizer's red zones.
__attribute__((no_sanitize("address"), noinline)) bool guardedRead(void* out, uintptr_t from, size_t n) {
  // The handler's jump comes back here with a nonzero value. The second argument saves the signal
  // mask, so the jump also restores it. Bytes copied before the fault stay in out, and callers
  // must ignore them.
  if (sigsetjmp(guardJump, 1) != 0) {
    guardArmed = 0;
    return false;
  }
  guardArmed = 1;
  auto* dst = static_cast<unsigned char*>(out);
  // Volatile makes the compiler perform each read, in order, between the two changes of
  // guardArmed.
  auto const volatile* src = reinterpret_cast<unsigned char const volatile*>(from);
  for (size_t i = 0; i < n; ++i)
    dst[i] = src[i];
  guardArmed = 0;
  return true;
}

void putBytes(int fd, uintptr_t from, size_t n) {
  unsigned char bytes[64];
  if (n > sizeof bytes)
    n = sizeof bytes;
  // The bytes are fetched in one guarded copy before any is printed, so one bad address replaces
  // the whole block with the note.
  if (!guardedRead(bytes, from, n)) {
    put(fd, "[unreadable]\n");
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    putNumber(fd, bytes[i], 16, 2);
    put(fd, " ", 1);
    if (i % 32 == 31)
      put(fd, "\n", 1);
  }
}

// ---- report parts ---------------------------------------------------------------------------------

void putProgram(int fd) {
  char path[201];
  // readlink adds no terminating zero, so the path is written by its returned length.
  ssize_t n = ::readlink("/proc/self/exe", path, 200);
  if (n > 0) {
    put(fd, path, size_t(n));
    return;
  }
  put(fd, "unknown[");
  putNumber(fd, uint64_t(::getpid()));
  put(fd, "]");
}

void putRegister(int fd, char const* name, uint64_t value, char const* after) {
  put(fd, name);
  putHex(fd, value);
  put(fd, after);
}

// Every line of /proc/self/maps with executable code, read in 200-byte pieces.
void putCodeMaps(int fd) {
  int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0)
    return;
  char line[512];
  size_t used = 0;
  char piece[200];
  for (;;) {
    ssize_t n = ::read(maps, piece, sizeof piece);
    if (n <= 0)
      break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = piece[i];
      // Characters past 511 are dropped, but the newline is still seen below, so an overlong line
      // cannot run into the next one. The buffer carries a line across the 200-byte reads.
      if (used < sizeof line - 1)
        line[used++] = c;
      if (c != '\n')
        continue;
      line[used] = 0;
      if (std::strstr(line, " r-xp "))
        put(fd, line, used);
      used = 0;
    }
  }
  ::close(maps);
}

// Follows the chain of saved frame pointers: the word at frame is the caller's frame, the next one
// the return address that is printed. Code built without frame pointers breaks the chain.
void putBacktrace(int fd, uintptr_t frame, uintptr_t sp, uintptr_t top) {
  put(fd, "\nbacktrace: ");
  for (int i = 0; i < 100; ++i) {
    // A frame must lie between sp and top with room for both words and be aligned to 8. With top
    // zero the walk stops at once.
    if (frame < sp || frame + 16 > top || (frame & 7) != 0)
      break;
    uintptr_t pair[2];
    if (!guardedRead(pair, frame, sizeof pair))
      break;
    put(fd, "0x");
    putNumber(fd, pair[1], 16, 8);
    put(fd, " ");
    // Callers lie at higher addresses, so a link that does not climb is damaged or the end. This
    // also rules out loops.
    if (pair[0] <= frame)
      break;
    frame = pair[0];
  }
}

sigjmp_buf contextJump;
volatile sig_atomic_t contextSignal = 0;

void contextFault(int signal) {
  contextSignal = signal;
  siglongjmp(contextJump, 1);
}

// Dumping a message follows its pointers, which may be damaged, and guardedRead covers only plain
// copies. So each record gets its own handlers, and a fault in one still lets the outer records be
// printed.
void putContext(int fd, CrashContext const* c) {
  {
    put(fd, "extra 0x");
    putHex(fd, reinterpret_cast<uintptr_t>(c));
    put(fd, "\n");
    // Static, to keep 1600 bytes off a stack that may be nearly used up.
    static char text[1600];
    DumpWriter out(text, sizeof text);
    struct sigaction a {
    }, old[2];
    a.sa_handler = &contextFault;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_ONSTACK | SA_NODEFER;
    ::sigaction(SIGSEGV, &a, &old[0]);
    ::sigaction(SIGBUS, &a, &old[1]);
    // The text is collected first and written only when the whole dump succeeds. After a fault the
    // collected part is discarded and the signal number is printed instead.
    if (sigsetjmp(contextJump, 1) == 0) {
      if (c->function())
        out.write(c->function());
      if (c->handlerId() >= 0) {
        char num[24];
        formatNumber(num, uint64_t(c->handlerId()), 10, 0);
        out.write(" Handler: ");
        out.write(num);
      }
      out.write("\n");
      if (c->msg())
        c->msg()->dump(out);
      put(fd, out.text(), out.length());
    } else {
      put(fd, "[SIGNAL ");
      putNumber(fd, uint64_t(contextSignal));
      put(fd, "]\n");
    }
    ::sigaction(SIGSEGV, &old[0], nullptr);
    ::sigaction(SIGBUS, &old[1], nullptr);
  }
}

void putContexts(int fd) {
  for (CrashContext const* c = innermostContext; c; c = c->previous())
    putContext(fd, c);
}

// The tail of the console's log device when standard output is one (character major 60).
void putLogTail(int fd) {
  struct stat st;
  // Minor 244 is left out because it is the device a fatal report is itself written to.
  if (::fstat(1, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != 60 || minor(st.st_rdev) == 244)
    return;
  char path[32] = "/dev/log";
  // The minor number is appended after the 8 characters of "/dev/log", so minor 3 gives /dev/log3.
  formatNumber(path + 8, minor(st.st_rdev), 10, 0);
  int log = ::open(path, O_RDONLY | O_CLOEXEC);
  if (log < 0)
    return;
  if (::fcntl(log, F_SETFL, O_NONBLOCK) != 0) {
    put(fd, "\nfcntl(O_NONBLOCK) errno = ");
    putNumber(fd, uint64_t(errno));
  }
  ::lseek(log, -1024, SEEK_END);
  put(fd, "\nlogtail 1024 begin:\n");
  char buf[128];
  // The total is bounded as well, since a device still being written to could keep supplying data.
  for (size_t total = 0; total < 1024;) {
    ssize_t n = ::read(log, buf, sizeof buf);
    if (n <= 0)
      break;
    put(fd, buf, size_t(n));
    total += size_t(n);
  }
  put(fd, "\nlogtail end\n");
  ::close(log);
}

// ctime's layout, in UTC: the time zone files are not to be read in a signal handler.
void putTime(int fd) {
  static char const days[] = "ThuFriSatSunMonTueWed";
  static char const months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int64_t t = int64_t(::time(nullptr));
  int64_t day = t / 86400;
  int64_t secs = t % 86400;
  // Civil date from the day number (days since 1970-01-01).
  int64_t z = day + 719468;
  // Counts in eras of 400 years, or 146097 days, with years starting in March so that the leap day
  // comes last. For day 0, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10. That gives
  // d 1, m 1 and y 1969, which the January correction turns into 1970.
  int64_t era = z / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2)
    ++y;
  // Day 0 was a Thursday, so the table starts there. Each name is three characters wide: day 1
  // reads from offset 3, "Fri".
  put(fd, days + (day % 7) * 3, 3);
  put(fd, " ");
  put(fd, months + (m - 1) * 3, 3);
  put(fd, " ");
  putNumber(fd, uint64_t(d), 10, 2);
  put(fd, " ");
  putNumber(fd, uint64_t(secs / 3600), 10, 2);
  put(fd, ":");
  putNumber(fd, uint64_t(secs / 60 % 60), 10, 2);
  put(fd, ":");
  putNumber(fd, uint64_t(secs % 60), 10, 2);
  put(fd, " ");
  putNumber(fd, uint64_t(y));
}

void crashHandler(int signal, siginfo_t*, void* context) {
  int saved = errno;
  int fd = 1;
  if (signal != SIGUSR2) {
    // The default action goes in first, so the same signal arising again outside the guards ends
    // the process instead of starting another report.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    int log = ::open("/dev/log244", O_WRONLY | O_CLOEXEC);
    if (log >= 0)
      fd = log;
  }

  put(fd, "\n\n");
  putProgram(fd);
  put(fd, "\n--- signal=");
  putNumber(fd, uint64_t(signal));
  put(fd, " --------------------------------------------\n\n");

  auto* uc = static_cast<ucontext_t*>(context);
  greg_t const* r = uc->uc_mcontext.gregs;
  uintptr_t ip = uintptr_t(r[REG_RIP]);
  uintptr_t sp = uintptr_t(r[REG_RSP]);
  putRegister(fd, "rip=0x", ip, " ");
  putRegister(fd, "eflags=0x", uint64_t(r[REG_EFL]), "\n");
  putRegister(fd, "rdi=0x", uint64_t(r[REG_RDI]), " ");
  putRegister(fd, "rsi=0x", uint64_t(r[REG_RSI]), " ");
  putRegister(fd, "rbp=0x", uint64_t(r[REG_RBP]), " ");
  putRegister(fd, "rsp=0x", sp, "\n");
  putRegister(fd, "rax=0x", uint64_t(r[REG_RAX]), " ");
  putRegister(fd, "rbx=0x", uint64_t(r[REG_RBX]), " ");
  putRegister(fd, "rcx=0x", uint64_t(r[REG_RCX]), " ");
  putRegister(fd, "rdx=0x", uint64_t(r[REG_RDX]), "\n");

  if (char const* cause = pendingAssertion()) {
    put(fd, "\n\nabort cause: ");
    put(fd, cause);
  }

  put(fd, "\nmaps:\n");
  putCodeMaps(fd);

  armGuard();
  uintptr_t top = crashStackTop;
  put(fd, "\nstack: 0x");
  putHex(fd, top);
  put(fd, " - 0x");
  putHex(fd, sp);
  put(fd, " \n");
  // top is compared with sp first because the unsigned difference would wrap if sp lay above it.
  if (top > sp && top - sp >= 64)
    putBytes(fd, sp, 64);
  // An address in the first page usually comes from a call through a null pointer, and there is no
  // code to show.
  if (ip >= 4096) {
    put(fd, "\ncode: 0x");
    putHex(fd, ip);
    put(fd, "\n");
    putBytes(fd, ip, 16);
  }
  putBacktrace(fd, uintptr_t(r[REG_RBP]), sp, top);
  put(fd, "\n");
  // Must precede putContexts, which saves and replaces the same two actions itself.
  disarmGuard();
  putContexts(fd);
  put(fd, "\n");

  putLogTail(fd);
  if (fd != 1)
    ::close(fd);

  if (signal == SIGUSR2) {
    // A report on request: the process goes on. Sending the signal again would only re-enter
    // this handler once it returns.
    errno = saved;
    return;
  }
  // This line goes to standard output even when the report went to the log device.
  put(1, "died with signal ");
  putNumber(1, uint64_t(signal));
  put(1, " on ");
  putTime(1);
  put(1, "\n");
  // The kill below meets the default action set at the start. A signal that is blocked during its
  // own handler stays pending until the handler returns.
  errno = saved;
  ::kill(::getpid(), signal);
}

}  // namespace

CrashContext::CrashContext(char const* function, int handlerId, message const* msg)
    : previous_(innermostContext), function_(function), handlerId_(handlerId), msg_(msg) {
  // Records must be destroyed in reverse order of creation, because the destructor simply makes
  // its predecessor the innermost again. Only pointers are kept, so the function name and message
  // must outlive the record.
  innermostContext = this;
}

CrashContext::~CrashContext() {
  innermostContext = previous_;
}

CrashContext const* CrashContext::innermost() {
  return innermostContext;
}

void installCrashLogger(uintptr_t stackTop) {
  crashStackTop = stackTop;
  // A repeated call updates the stack top only. Saving the actions again would store crashHandler
  // as the one to restore.
  if (installed)
    return;
  for (int i = 0; i < LOGGED; ++i) {
    struct sigaction a {};
    a.sa_sigaction = &crashHandler;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    // A guarded read may fault while one of these two signals is being handled. Were the signal
    // blocked then, the kernel would end the process instead of calling guardHandler.
    if (loggedSignals[i] == SIGSEGV || loggedSignals[i] == SIGBUS)
      a.sa_flags |= SA_NODEFER;
    ::sigaction(loggedSignals[i], &a, &savedActions[i]);
  }
  installed = true;
}

void removeCrashLogger() {
  // Without a prior install the saved slots hold nothing to restore.
  if (!installed)
    return;
  for (int i = 0; i < LOGGED; ++i)
    ::sigaction(loggedSignals[i], &savedActions[i], nullptr);
  installed = false;
}

}  // namespace ob
