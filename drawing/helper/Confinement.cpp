// The picture helper's confinement (Confinement.h): the seccomp filter written out as classic
// BPF, and the Landlock rules of the folders an SVG's text is read from.
#include "drawing/helper/Confinement.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace picture_helper {

namespace {

#if defined(__x86_64__)
constexpr uint32_t auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t auditArch = AUDIT_ARCH_AARCH64;
#else
#error "the picture helper's filter knows the system calls of x86-64 and AArch64 only"
#endif

constexpr uint32_t allowed = SECCOMP_RET_ALLOW;
constexpr uint32_t killed = SECCOMP_RET_KILL_PROCESS;

constexpr uint32_t fails(int error) {
  return SECCOMP_RET_ERRNO | (uint32_t(error) & SECCOMP_RET_DATA);
}

// Where an argument's halves lie in seccomp_data (both architectures are little-endian). An int
// or flags argument is read by the kernel from its low half alone.
constexpr uint32_t argLow(int i) {
  return uint32_t(offsetof(seccomp_data, args) + 8 * i);
}
constexpr uint32_t argHigh(int i) {
  return argLow(i) + 4;
}

// A filter program: the architecture's check, then one block per system call named, each ending
// in a return on every path, so that a call that matches none reaches the last return with its
// number still in the accumulator.
class FilterProgram {
 public:
  FilterProgram() {
    // Another architecture's numbers mean other calls; a process of this build makes none.
    load(offsetof(seccomp_data, arch));
    jump(BPF_JEQ, auditArch, 1, 0);
    ret(killed);
    load(offsetof(seccomp_data, nr));
#ifdef __x86_64__
    // The x32 calls come with the same architecture and numbers past this bit.
    jump(BPF_JGE, 0x40000000, 0, 1);
    ret(killed);
#endif
  }

  void allow(long nr) {
    answer(nr, allowed);
  }

  void answer(long nr, uint32_t action) {
    call(nr, 1);
    ret(action);
  }

  // Allowed when the argument is one of the values, else `otherwise`.
  void allowIfOneOf(long nr, int arg, std::initializer_list<uint32_t> values, uint32_t otherwise) {
    auto count = uint8_t(values.size());
    call(nr, uint8_t(count + 3));
    load(argLow(arg));
    uint8_t toAllow = count;
    for (uint32_t value : values)
      jump(BPF_JEQ, value, toAllow--, 0);
    ret(otherwise);
    ret(allowed);
  }

  // Allowed when none of the bits is set in the argument, else `otherwise`.
  void allowIfClear(long nr, int arg, uint32_t bits, uint32_t otherwise) {
    call(nr, 4);
    load(argLow(arg));
    jump(BPF_JSET, bits, 0, 1);
    ret(otherwise);
    ret(allowed);
  }

  // Allowed when the bit is set in the argument, else `otherwise`.
  void allowIfSet(long nr, int arg, uint32_t bit, uint32_t otherwise) {
    call(nr, 4);
    load(argLow(arg));
    jump(BPF_JSET, bit, 1, 0);
    ret(otherwise);
    ret(allowed);
  }

  // Allowed when the pointer argument is null, else `otherwise`.
  void allowIfNull(long nr, int arg, uint32_t otherwise) {
    call(nr, 6);
    load(argLow(arg));
    jump(BPF_JEQ, 0, 0, 2);
    load(argHigh(arg));
    jump(BPF_JEQ, 0, 1, 0);
    ret(otherwise);
    ret(allowed);
  }

  // The action of every call not named.
  void byDefault(uint32_t action) {
    ret(action);
  }

  [[nodiscard]] bool install() {
    sock_fprog program{uint16_t(size_), code_};
    // Every thread, also one a library started before: a thread left out would be unconfined.
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
      std::fprintf(stderr, "zorv-picture: no seccomp filter: %s\n", std::strerror(errno));
      return false;
    }
    return true;
  }

  bool overflowed() const {
    return overflow_;
  }

 private:
  void call(long nr, uint8_t blockSize) {
    jump(BPF_JEQ, uint32_t(nr), 0, blockSize);
  }
  void load(uint32_t offset) {
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset));
  }
  void ret(uint32_t action) {
    add(BPF_STMT(BPF_RET | BPF_K, action));
  }
  void jump(uint16_t op, uint32_t value, uint8_t ifTrue, uint8_t ifFalse) {
    add(BPF_JUMP(BPF_JMP | op | BPF_K, value, ifTrue, ifFalse));
  }
  void add(sock_filter instruction) {
    if (size_ == capacity) {
      overflow_ = true;
      return;
    }
    code_[size_++] = instruction;
  }

  static constexpr size_t capacity = 512;
  sock_filter code_[capacity];
  size_t size_ = 0;
  bool overflow_ = false;
};

void allowAll(FilterProgram& filter, std::initializer_list<long> calls) {
  for (long nr : calls)
    filter.allow(nr);
}

// Folders and files the decoding may read from, where the kernel has Landlock: everything else
// is refused even to a read-only open. True when restricted, or when there is no Landlock to
// restrict with (the filter alone then holds).
bool restrictReading(std::vector<std::string> const& readable) {
#ifdef SYS_landlock_create_ruleset
  long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1)
    return true;
  landlock_ruleset_attr attr{};
  // Every access to files and folders of the first version, and the moves between folders of the
  // second: only what a rule below allows is left.
  attr.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2)
    attr.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
  int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) {
    std::fprintf(stderr, "zorv-picture: no Landlock rules: %s\n", std::strerror(errno));
    return false;
  }
  for (std::string const& path : readable) {
    int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
      continue;  // a folder fontconfig names that does not exist
    struct stat st;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
      rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
    rule.parent_fd = fd;
    long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
    if (added != 0) {
      std::fprintf(stderr, "zorv-picture: Landlock rule for %s: %s\n", path.c_str(), std::strerror(errno));
      close(ruleset);
      return false;
    }
  }
  long restricted = syscall(SYS_landlock_restrict_self, ruleset, 0);
  int error = errno;
  close(ruleset);
  if (restricted != 0) {
    std::fprintf(stderr, "zorv-picture: Landlock: %s\n", std::strerror(error));
    return false;
  }
#else
  (void)readable;
#endif
  return true;
}

}  // namespace

bool forbidNewPrivileges() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    std::fprintf(stderr, "zorv-picture: no_new_privs: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

void closeInheritedDescriptors() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
    return;
#endif
  long last = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (last > 0 && last < 65536 ? last : 65536); ++fd)
    close(int(fd));
}

bool confine(Reading reading, std::vector<std::string> const& readable) {
  if (reading == Reading::readOnly && !restrictReading(readable))
    return false;
  FilterProgram filter;
  // Reading what is open, and what a library asks about files, folders, the process and time.
  allowAll(filter, {SYS_read,
                    SYS_readv,
                    SYS_pread64,
                    SYS_preadv,
                    SYS_lseek,
                    SYS_close,
                    SYS_fstat,
                    SYS_newfstatat,
                    SYS_statx,
                    SYS_fstatfs,
                    SYS_statfs,
                    SYS_faccessat,
                    SYS_readlinkat,
                    SYS_getdents64,
                    SYS_getcwd,
                    SYS_fadvise64,
                    SYS_uname,
                    SYS_getpid,
                    SYS_gettid,
                    SYS_getuid,
                    SYS_geteuid,
                    SYS_getgid,
                    SYS_getegid,
                    SYS_getrandom,
                    SYS_clock_gettime,
                    SYS_clock_getres,
                    SYS_gettimeofday,
                    SYS_clock_nanosleep,
                    SYS_nanosleep,
                    SYS_sched_yield,
                    SYS_sched_getaffinity});
#ifdef SYS_faccessat2
  filter.allow(SYS_faccessat2);
#endif
#ifdef __x86_64__
  allowAll(filter, {SYS_stat, SYS_lstat, SYS_access, SYS_readlink, SYS_getrlimit, SYS_poll});
#endif
  allowAll(filter, {SYS_ppoll, SYS_restart_syscall});
  // Memory, threads and their signals.
  allowAll(filter, {SYS_mmap, SYS_munmap, SYS_mprotect, SYS_mremap, SYS_brk, SYS_madvise, SYS_futex,
                    SYS_set_robust_list, SYS_set_tid_address, SYS_rseq, SYS_exit, SYS_exit_group,
                    SYS_rt_sigaction, SYS_rt_sigprocmask, SYS_rt_sigreturn, SYS_sigaltstack});
  // Threads, not processes: a process of its own would outlive the helper's end.
  filter.allowIfSet(SYS_clone, 0, CLONE_THREAD, fails(EPERM));
  // Its flags lie in memory, out of the filter's sight; the C library then falls back to clone.
  filter.answer(SYS_clone3, fails(ENOSYS));
  // Signals to itself only (abort raises SIGABRT so); to any other process refused.
  filter.allowIfOneOf(SYS_tgkill, 0, {uint32_t(getpid())}, fails(EPERM));
  // Thread names; nothing else prctl can change.
  filter.allowIfOneOf(SYS_prctl, 0, {PR_SET_NAME, PR_GET_NAME}, fails(EPERM));
  // Limits read, never changed.
  filter.allowIfNull(SYS_prlimit64, 2, fails(EPERM));
  filter.allowIfOneOf(SYS_fcntl, 1, {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD_CLOEXEC}, fails(EPERM));
  filter.answer(SYS_ioctl, fails(ENOTTY));
  // Writes go to the answer (standard output) and to standard error, whose text tells the
  // program what ended the helper.
  filter.allowIfOneOf(SYS_write, 0, {1, 2}, fails(EPERM));
  filter.allowIfOneOf(SYS_writev, 0, {1, 2}, fails(EPERM));
  // Files: for reading only, and only where decoding needs them; a refused open fails as a
  // missing file would, and the decoder goes on without it.
  constexpr uint32_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
  if (reading == Reading::readOnly) {
    filter.allowIfClear(SYS_openat, 2, writing, fails(EACCES));
#ifdef __x86_64__
    filter.allowIfClear(SYS_open, 1, writing, fails(EACCES));
#endif
  } else {
    filter.answer(SYS_openat, fails(EACCES));
#ifdef __x86_64__
    filter.answer(SYS_open, fails(EACCES));
#endif
  }
  filter.answer(SYS_openat2, fails(ENOSYS));
#ifdef __x86_64__
  filter.answer(SYS_creat, fails(EACCES));
#endif
  filter.answer(SYS_socket, fails(EACCES));
  filter.answer(SYS_socketpair, fails(EACCES));
  // Starting a program is no failure a decoder can meet: only a taken-over one tries.
  filter.answer(SYS_execve, killed);
  filter.answer(SYS_execveat, killed);
  // Everything else (links, renames, removals, the other socket calls, ptrace, io_uring, ...).
  filter.byDefault(fails(EPERM));
  if (filter.overflowed()) {
    std::fprintf(stderr, "zorv-picture: the filter is longer than its program\n");
    return false;
  }
  return filter.install();
}

}  // namespace picture_helper
