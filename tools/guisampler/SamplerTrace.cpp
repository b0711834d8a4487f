// The trace lines of the sampler, written and flushed one at a time.
#include "SamplerTrace.h"

#include <cstdio>
#include <map>

namespace sampler {
namespace {

// One switch, off at the start, decides whether the trace functions print, so callers can report
// everything without testing it themselves. Each line is flushed at once, so a reader on a pipe
// sees it in step with what happens.
bool on = false;

// Returns null for a message outside the table, which is how traceMessage drops it. The map is
// built on the first call and then kept.
const char* messageName(UINT m) {
  static const std::map<UINT, const char*> table = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_SIZE, "WM_SIZE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_NOTIFY, "WM_NOTIFY"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
  };
  auto it = table.find(m);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

void setTracing(bool enabled) {
  on = enabled;
}

bool tracing() {
  return on;
}

void traceMessage(const std::string& window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const char* name = on ? messageName(msg) : nullptr;
  if (!name)
    return;
  // lParam is cut to its low 32 bits, so a sign-extended -1 prints as ffffffff and not as sixteen
  // digits.
  std::printf("%s %s %08lx %08lx\n", window.c_str(), name, static_cast<unsigned long>(wParam),
              static_cast<unsigned long>(static_cast<DWORD>(lParam)));
  std::fflush(stdout);
}

void traceEvent(const std::string& window, unsigned code, unsigned sub) {
  if (!on)
    return;
  std::printf("%s event %u %u\n", window.c_str(), code, sub);
  std::fflush(stdout);
}

void traceHandler(const std::string& window, const char* operation) {
  if (!on)
    return;
  std::printf("%s handler %s\n", window.c_str(), operation);
  std::fflush(stdout);
}

}  // namespace sampler
