// Message-sequence tables: recording and side-by-side comparison.
#include "MessageTrace.h"

#include <cstdio>
#include <sstream>

namespace trace {

std::string messageName(UINT m) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},
      {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_QUIT, "WM_QUIT"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_STYLECHANGING, "WM_STYLECHANGING"},
      {WM_STYLECHANGED, "WM_STYLECHANGED"},
      {WM_GETICON, "WM_GETICON"},
      {WM_SETICON, "WM_SETICON"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_SETFONT, "WM_SETFONT"},
      {WM_GETFONT, "WM_GETFONT"},
      {WM_SETREDRAW, "WM_SETREDRAW"},
  };
  auto it = names.find(m);
  if (it != names.end())
    return it->second;
  char buffer[32];
  if (m >= WM_APP)
    std::snprintf(buffer, sizeof buffer, "WM_APP+%u", m - WM_APP);
  else if (m >= WM_USER)
    std::snprintf(buffer, sizeof buffer, "WM_USER+%u", m - WM_USER);
  else
    std::snprintf(buffer, sizeof buffer, "0x%04x", m);
  return buffer;
}

Log& Log::get() {
  static Log log;
  return log;
}

std::string Log::nameOf(HWND hwnd) const {
  auto it = names_.find(hwnd);
  if (it != names_.end())
    return it->second;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void*>(hwnd));
  return buffer;
}

void Log::record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!pending_.empty() && !names_.count(hwnd)) {
    names_[hwnd] = pending_;
    pending_.clear();
  }
  if (ignored_.count(message))
    return;
  seen_.push_back({nameOf(hwnd), message, wParam, lParam});
}

void Log::reset() {
  seen_.clear();
  names_.clear();
  ignored_.clear();
  react = nullptr;
}

namespace {

std::string describe(const std::string& window, UINT message, WPARAM w, LPARAM l, bool withParams) {
  std::ostringstream s;
  s << window << " " << messageName(message);
  if (withParams)
    s << " w=" << w << " l=" << l;
  return s.str();
}

}  // namespace

void expectSequence(const char* scenario, std::initializer_list<Expect> expected) {
  std::vector<Seen> got = Log::get().seen();
  Log::get().clear();
  std::vector<Expect> want(expected);
  std::size_t g = 0;
  bool ok = true;
  std::ostringstream table;
  table << "scenario: " << scenario << "\n";
  char line[256];
  std::snprintf(line, sizeof line, "  %-44s | %s\n", "expected", "received");
  table << line;
  for (std::size_t e = 0; e < want.size(); ++e) {
    const Expect& x = want[e];
    bool match = g < got.size() && got[g].window == x.window && got[g].message == x.message &&
                 (!(x.flags & CheckW) || got[g].wParam == x.wParam) &&
                 (!(x.flags & CheckL) || got[g].lParam == x.lParam);
    std::string left = describe(x.window, x.message, x.wParam, x.lParam, x.flags & (CheckW | CheckL));
    if (x.flags & Optional)
      left += " (optional)";
    if (match) {
      std::snprintf(
          line, sizeof line, "  %-44s | %s\n", left.c_str(),
          describe(got[g].window, got[g].message, got[g].wParam, got[g].lParam, x.flags & (CheckW | CheckL))
              .c_str());
      ++g;
    } else if (x.flags & Optional) {
      std::snprintf(line, sizeof line, "  %-44s | %s\n", left.c_str(), "-");
    } else {
      ok = false;
      std::string right = g < got.size()
                              ? describe(got[g].window, got[g].message, got[g].wParam, got[g].lParam, true)
                              : "(nothing)";
      std::snprintf(line, sizeof line, "! %-44s | %s\n", left.c_str(), right.c_str());
      if (g < got.size())
        ++g;
    }
    table << line;
  }
  for (; g < got.size(); ++g) {
    ok = false;
    std::snprintf(line, sizeof line, "! %-44s | %s\n", "(nothing)",
                  describe(got[g].window, got[g].message, got[g].wParam, got[g].lParam, true).c_str());
    table << line;
  }
  EXPECT_TRUE(ok) << table.str();
}

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log& log = Log::get();
  log.record(hwnd, message, wParam, lParam);
  if (log.react) {
    if (std::optional<LRESULT> r = log.react(hwnd, message, wParam, lParam))
      return *r;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClass(const char16_t* name, HBRUSH background, UINT style) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = recordingProc;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  if (!RegisterClassW(&wc)) {
    ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  }
}

HWND create(const char* name, const char16_t* cls, DWORD style, HWND parent, int x, int y, int w, int h,
            DWORD exStyle, void* param) {
  Log::get().nameNext(name);
  HWND hwnd = CreateWindowExW(exStyle, cls, u"", style, x, y, w, h, parent, nullptr, nullptr, param);
  if (hwnd)
    Log::get().name(hwnd, name);
  Log::get().nameNext("");
  return hwnd;
}

}  // namespace trace
