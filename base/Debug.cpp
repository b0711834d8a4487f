// Debug output, error texts, program directory, modules and back traces.
#include "base/Debug.h"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/BaseContext.h"
#include "base/CrashInternal.h"
#include "base/Text.h"

namespace {

// Log tail state shared by debugLog and its readers. tailLength stays between 0 and tailLimit, and
// the oldest kept byte is always at tail[0], so readers need no wrap-around.
constexpr unsigned tailLimit = 200;
// A fixed area rather than a string: the crash capture reads it from a signal handler.
char tail[tailLimit];
unsigned tailLength = 0;

// Appends n bytes and pushes the oldest out at the front. With 150 bytes held and n = 80, keep is
// 120: bytes 30 to 149 move to the front and the new 80 follow, giving 200.
void appendTail(char const* bytes, unsigned n) {
  // Must come first: tailLimit - n below is unsigned and would wrap for a larger n.
  if (n >= tailLimit) {
    std::memcpy(tail, bytes + n - tailLimit, tailLimit);
    tailLength = tailLimit;
    return;
  }
  unsigned keep = std::min(tailLength, tailLimit - n);
  std::memmove(tail, tail + tailLength - keep, keep);
  std::memcpy(tail + keep, bytes, n);
  tailLength = keep + n;
}

}  // namespace

void debugLog(string const& text) {
  appendTail(text.data(), text.size());
  appendTail("\n", 1);
  if (base)
    base->logTail.assign(tail, tailLength);
  cout << "DEBUG: " << text << endl;
}

string debugLogTail() {
  return string(tail, tailLength);
}

// The bytes carry no terminating zero, so the reader must use length. The pointer is to the live
// area, which the next debugLog changes.
char const* debugLogTailBytes(unsigned& length) {
  length = tailLength;
  return tail;
}

string formatErrorText(uint32_t n) {
  // Asked first because strerror_r makes up an "Unknown error" text for such numbers instead of
  // failing.
  if (!strerrordesc_np(int(n)))
    return formatString("%u:", n);
  char text[512];
  // This strerror_r may return a fixed string and leave text unwritten, so only message is used.
  char const* message = strerror_r(int(n), text, sizeof text);
  return formatString("%u:%s", n, message);
}

string getLastErrorText(uint32_t n) {
  return formatErrorText(n ? n : uint32_t(errno));
}

string getLastWsaErrorText(uint32_t n) {
  return formatErrorText(n ? n : uint32_t(errno));
}

string getProgDir() {
  string dir(".");
  char path[4096];
  // readlink adds no terminating zero; the string is built from its count.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    string full(path, unsigned(n));
    unsigned slash = full.rfind('/');
    if (slash != string::npos)
      dir = full.substr(0, slash);
  }
  // An executable directly in the root, such as "/run", leaves dir empty here, and the result is
  // "/".
  if (dir.empty() || dir.back() != '/')
    dir += "/";
  return dir;
}

namespace {

string programFileName() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return string();
  string full(path, unsigned(n));
  unsigned slash = full.rfind('/');
  return slash == string::npos ? full : full.substr(slash + 1);
}

// Callback of dl_iterate_phdr, called once per loaded object; returning 0 continues the iteration,
// even for a skipped object.
int addModule(dl_phdr_info* info, size_t, void* data) {
  auto& modules = *static_cast<vector<ModuleRecord>*>(data);
  // Starts inverted, so an object without loadable segments still has low >= high below and is
  // skipped.
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
    ElfW(Phdr) const& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD)
      continue;
    low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
    high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  if (low >= high)
    return 0;
  string name;
  char const* path = info->dlpi_name;
  // The main program comes first and has an empty name, so its file name is looked up; a later
  // unnamed object stays unnamed.
  if (!path || !*path) {
    name = modules.empty() ? programFileName() : string();
  } else {
    char const* slash = std::strrchr(path, '/');
    name = slash ? slash + 1 : path;
  }
  // Library names lose a ".dll" ending, as the report readers expect.
  if (name.find(".dll") != string::npos || name.find(".DLL") != string::npos)
    name.resize(name.size() - 4);
  modules.push_back(ModuleRecord{name, low, high});
  return 0;
}

}  // namespace

vector<ModuleRecord> getModules(ostream& errors) {
  vector<ModuleRecord> modules;
  dl_iterate_phdr(addModule, &modules);
  if (modules.empty())
    errors << "dl_iterate_phdr: no modules" << endl;
  return modules;
}

bool isInModules(vector<ModuleRecord> const& modules, uintptr_t address) {
  for (auto const& m : modules)
    if (m.base <= address && address <= m.end)
      return true;
  return false;
}

namespace {

struct VectorSink {
  vector<uintptr_t>* out;
  static void take(void* self, uintptr_t address) { static_cast<VectorSink*>(self)->out->push_back(address); }
};

struct ModuleRanges {
  vector<ModuleRecord> const* modules;
  static bool contains(void const* self, uintptr_t address) {
    return isInModules(*static_cast<ModuleRanges const*>(self)->modules, address);
  }
};

}  // namespace

// Kept out of line so that frame address 0 is this function's own frame, the lower bound of the
// walk.
__attribute__((noinline)) vector<uintptr_t> walkFrameChain(vector<ModuleRecord> const& modules, uintptr_t fp,
                                                           uintptr_t top) {
  vector<uintptr_t> out;
  VectorSink sink{&out};
  ModuleRanges ranges{&modules};
  auto low = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  crash_internal::walkFrames(&ModuleRanges::contains, &ranges, fp, low, top, &VectorSink::take, &sink);
  return out;
}

void printModules(ostream& os, vector<ModuleRecord> const& modules, bool all,
                  vector<uintptr_t> const& addresses) {
  // Pointers into modules: sorting leaves the caller's list in its order and copies no names.
  vector<ModuleRecord const*> chosen;
  for (auto const& m : modules) {
    bool take = all;
    for (unsigned i = 0; !take && i < addresses.size(); ++i)
      take = m.base <= addresses[i] && addresses[i] <= m.end;
    if (take)
      chosen.push_back(&m);
  }
  std::sort(chosen.begin(), chosen.end(),
            [](ModuleRecord const* a, ModuleRecord const* b) { return a->base < b->base; });
  os << "modules:\n";
  for (ModuleRecord const* m : chosen)
    os << formatString("%lx-%lx\t", (unsigned long)m->base, (unsigned long)m->end) << m->name << "\n";
}

void printAllModules(ostream& os) {
  // The list is fetched before printing starts, so a failure message precedes "modules:".
  printModules(os, getModules(os), true, vector<uintptr_t>());
  os.flush();
}

__attribute__((noinline)) vector<uintptr_t> captureBacktrace(unsigned count) {
  vector<uintptr_t> out;
  if (count == 0)
    return out;
  vector<void*> frames(count);
  int n = backtrace(frames.data(), int(count));
  for (int i = 0; i < n; ++i)
    out.push_back(reinterpret_cast<uintptr_t>(frames[unsigned(i)]));
  return out;
}

// Two extra frames are captured and skipped: captureBacktrace and this function, both noinline so
// that they exist. With count = 3, up to five are taken and indexes 2 to 4 printed.
__attribute__((noinline)) string getBacktrace(unsigned count) {
  vector<uintptr_t> frames = captureBacktrace(count + 2);
  string text("backtrace:[");
  for (unsigned i = 2; i < frames.size(); ++i) {
    if (i > 2)
      text += ", ";
    text += formatString("%lx", (unsigned long)frames[i]);
  }
  text += "]";
  return text;
}
