// Message-sequence tables: recording and side-by-side comparison.
#include "MessageTrace.h"

#include "platform/Loop.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace trace {

// Records the messages that reach test windows and compares them with a table of expected rows.
// recordingProc is the procedure of the registered classes: it works out how a message arrived,
// hands it to Log::record, then lets the test's react handler or DefWindowProcW answer.
// expectSequence takes the recorded list, empties the log and walks both lists side by side,
// printing the whole table if a row differs. The Log is one object for the process, while the
// arrival state is kept per thread. The map returned here holds names added by nameMessage, which
// messageName looks up before its own table.
std::map<UINT, std::string>& extraNames() {
  static std::map<UINT, std::string> names;
  return names;
}

void nameMessage(UINT message, const std::string& name) {
  extraNames()[message] = name;
}

// Looks a number up in the added names, then in the fixed table, and otherwise builds a text.
// Lookup goes by number alone, without regard to the window's class, so a control message numbered
// from WM_USER up is shown under its table name even when a test uses that number for something
// else.
std::string messageName(UINT m) {
  auto extra = extraNames().find(m);
  if (extra != extraNames().end())
    return extra->second;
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
      {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {WM_GETDLGCODE, "WM_GETDLGCODE"},
      {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
      {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
      {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
      {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
      {WM_NCMBUTTONDOWN, "WM_NCMBUTTONDOWN"},
      {WM_NCMBUTTONUP, "WM_NCMBUTTONUP"},
      {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
      {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
      {WM_MBUTTONUP, "WM_MBUTTONUP"},
      {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
      {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
      {WM_HSCROLL, "WM_HSCROLL"},
      {WM_VSCROLL, "WM_VSCROLL"},
      {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},
      {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
      {EM_GETSEL, "EM_GETSEL"},
      {EM_SETSEL, "EM_SETSEL"},
      {EM_LINESCROLL, "EM_LINESCROLL"},
      {EM_CANUNDO, "EM_CANUNDO"},
      {EM_UNDO, "EM_UNDO"},
      {EM_SETPASSWORDCHAR, "EM_SETPASSWORDCHAR"},
      {EM_SETREADONLY, "EM_SETREADONLY"},
      {EM_POSFROMCHAR, "EM_POSFROMCHAR"},
      {EM_REDO, "EM_REDO"},
      {WM_CUT, "WM_CUT"},
      {WM_COPY, "WM_COPY"},
      {WM_PASTE, "WM_PASTE"},
      {WM_CLEAR, "WM_CLEAR"},
      {WM_UNDO, "WM_UNDO"},
      {WM_NOTIFY, "WM_NOTIFY"},
      {WM_DRAWITEM, "WM_DRAWITEM"},
      {WM_CTLCOLORLISTBOX, "WM_CTLCOLORLISTBOX"},
      {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
      {WM_CTLCOLORMSGBOX, "WM_CTLCOLORMSGBOX"},
      {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
      {WM_CTLCOLORSCROLLBAR, "WM_CTLCOLORSCROLLBAR"},
      {BM_GETCHECK, "BM_GETCHECK"},
      {BM_SETCHECK, "BM_SETCHECK"},
      {CB_GETEDITSEL, "CB_GETEDITSEL"},
      {CB_SETEDITSEL, "CB_SETEDITSEL"},
      {CB_ADDSTRING, "CB_ADDSTRING"},
      {CB_DELETESTRING, "CB_DELETESTRING"},
      {CB_GETCOUNT, "CB_GETCOUNT"},
      {CB_GETCURSEL, "CB_GETCURSEL"},
      {CB_GETLBTEXT, "CB_GETLBTEXT"},
      {CB_GETLBTEXTLEN, "CB_GETLBTEXTLEN"},
      {CB_INSERTSTRING, "CB_INSERTSTRING"},
      {CB_RESETCONTENT, "CB_RESETCONTENT"},
      {CB_SETCURSEL, "CB_SETCURSEL"},
      {CB_SETITEMHEIGHT, "CB_SETITEMHEIGHT"},
      {CB_GETITEMHEIGHT, "CB_GETITEMHEIGHT"},
      {CB_SETEXTENDEDUI, "CB_SETEXTENDEDUI"},
      {CB_GETEXTENDEDUI, "CB_GETEXTENDEDUI"},
      {CB_GETDROPPEDSTATE, "CB_GETDROPPEDSTATE"},
      {CB_GETTOPINDEX, "CB_GETTOPINDEX"},
      {CB_SETTOPINDEX, "CB_SETTOPINDEX"},
      {TBM_GETPOS, "TBM_GETPOS"},
      {TBM_GETRANGEMIN, "TBM_GETRANGEMIN"},
      {TBM_GETRANGEMAX, "TBM_GETRANGEMAX"},
      {TBM_SETPOS, "TBM_SETPOS"},
      {TBM_SETRANGE, "TBM_SETRANGE"},
      {TBM_SETPAGESIZE, "TBM_SETPAGESIZE"},
      {TBM_GETPAGESIZE, "TBM_GETPAGESIZE"},
      {TBM_SETTHUMBLENGTH, "TBM_SETTHUMBLENGTH"},
      {TBM_GETTHUMBLENGTH, "TBM_GETTHUMBLENGTH"},
  };
  auto it = names.find(m);
  if (it != names.end())
    return it->second;
  char buffer[32];
  // WM_APP lies above WM_USER, so it must be tested first; otherwise WM_APP + 200 would read as a
  // large offset from WM_USER. Numbers below WM_USER print as four hex digits.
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

// A window without a name is shown by its handle, so its messages still appear in the table and
// can be told apart.
std::string Log::nameOf(HWND hwnd) const {
  auto it = names_.find(hwnd);
  if (it != names_.end())
    return it->second;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void*>(hwnd));
  return buffer;
}

// Stores one message, unless a filter drops it. The window's name is resolved now and kept as
// text, so later changes to the names do not alter rows already recorded.
void Log::record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned arrival) {
  // A window receives messages before CreateWindowExW returns its handle, so the name announced by
  // nameNext goes to the first unnamed window heard from. A window that already has a name, such
  // as a parent notified meanwhile, does not take it. This runs before the filters, so an ignored
  // first message still binds the name.
  if (!pending_.empty() && !names_.count(hwnd)) {
    names_[hwnd] = pending_;
    pending_.clear();
  }
  if (ignored_.count(message))
    return;
  // An empty list means no restriction.
  if (!only_.empty() && std::find(only_.begin(), only_.end(), message) == only_.end())
    return;
  // Marks messages to windows listed as parents, so a table row must state Parent to match them.
  if (parents_.count(hwnd))
    arrival |= Parent;
  // The WINDOWPOS lives only while the message is handled: its flags are kept now.
  UINT posFlags = 0;
  if ((message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) && lParam)
    posFlags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
  seen_.push_back({nameOf(hwnd), message, wParam, lParam, arrival, posFlags});
}

void Log::reset() {
  seen_.clear();
  names_.clear();
  ignored_.clear();
  parents_.clear();
  only_.clear();
  // The handler usually captures a test's locals by reference and must not outlive them.
  react = nullptr;
}

namespace {

std::string arrivalText(unsigned arrival) {
  // There is no bit for a sent message: it is the absence of Posted.
  std::string text = arrival & Posted ? "posted" : "sent";
  if (arrival & Parent)
    text += "|parent";
  if (arrival & DefProc)
    text += "|defproc";
  return text;
}

// SWP_ flags by name, so that a mismatch of WINDOWPOS flags reads at a glance.
std::string posFlagsText(UINT flags) {
  static const std::pair<UINT, const char*> names[] = {
      {SWP_NOSIZE, "NOSIZE"},
      {SWP_NOMOVE, "NOMOVE"},
      {SWP_NOZORDER, "NOZORDER"},
      {SWP_NOREDRAW, "NOREDRAW"},
      {SWP_NOACTIVATE, "NOACTIVATE"},
      {SWP_FRAMECHANGED, "FRAMECHANGED"},
      {SWP_SHOWWINDOW, "SHOWWINDOW"},
      {SWP_HIDEWINDOW, "HIDEWINDOW"},
      {SWP_NOCOPYBITS, "NOCOPYBITS"},
      {SWP_NOOWNERZORDER, "NOOWNERZORDER"},
      {SWP_NOSENDCHANGING, "NOSENDCHANGING"},
  };
  std::string text;
  // Named bits are cleared as they are printed, so what is left in flags afterwards has no name
  // here. For example 0x4001 gives NOSIZE, then the rest as 0x4000: "NOSIZE|0x4000". No flags at
  // all gives "0".
  for (auto [bit, name] : names) {
    if (flags & bit) {
      text += text.empty() ? "" : "|";
      text += name;
      flags &= ~bit;
    }
  }
  if (flags) {
    char rest[16];
    std::snprintf(rest, sizeof rest, "0x%x", flags);
    text += text.empty() ? "" : "|";
    text += rest;
  }
  return text.empty() ? "0" : text;
}

// Formats one side of a table row. Both sides go through here, so equal messages read the same.
// Parameters and position flags are printed on request, the latter only for the two WINDOWPOS
// messages.
std::string describe(const std::string& window, UINT message, unsigned arrival, WPARAM w, LPARAM l,
                     bool withParams, bool withPos, UINT posFlags) {
  std::ostringstream s;
  s << window << " " << messageName(message) << " " << arrivalText(arrival);
  if (withParams)
    s << " w=" << w << " l=" << l;
  if (withPos && (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED))
    s << " " << posFlagsText(posFlags);
  return s.str();
}

std::string describe(const Seen& seen, bool withParams, bool withPos) {
  return describe(seen.window, seen.message, seen.arrival, seen.wParam, seen.lParam, withParams, withPos,
                  seen.posFlags);
}

// Window, message and arrival must agree exactly, so an expected row without Posted rejects a
// posted message. Parameters count only when the row asks for them. With PosFlags the row's lParam
// holds the expected SWP_ bits, compared with the flags saved at recording, not with the received
// pointer.
bool matches(const Expect& x, const Seen& got) {
  return got.window == x.window && got.message == x.message && got.arrival == (x.flags & arrivalBits) &&
         (!(x.flags & CheckW) || got.wParam == x.wParam) && (!(x.flags & CheckL) || got.lParam == x.lParam) &&
         (!(x.flags & PosFlags) || got.posFlags == UINT(x.lParam));
}

// Walks the expected rows with g as the position in the received list. A match uses up one
// message, and an optional row that does not match uses none: expecting A, optional B, C and
// receiving A, C passes. There is no looking ahead, so an optional row takes a message it matches
// even if the next row wants the same one.
void compare(const char* scenario, const std::vector<Expect>& want, std::source_location where) {
  // Copied before the log is emptied, so the next comparison covers only what arrives from here
  // on.
  std::vector<Seen> got = Log::get().seen();
  Log::get().clear();
  std::size_t g = 0;
  bool ok = true;
  std::ostringstream table;
  table << "scenario: " << scenario << "\n";
  char line[320];
  std::snprintf(line, sizeof line, "  %-56s | %s\n", "expected", "received");
  table << line;
  for (const Expect& x : want) {
    bool withParams = x.flags & (CheckW | CheckL);
    bool withPos = x.flags & PosFlags;
    std::string left = describe(x.window, x.message, x.flags & arrivalBits, x.wParam, x.lParam, withParams,
                                withPos, UINT(x.lParam));
    if (x.flags & Optional)
      left += " (optional)";
    if (g < got.size() && matches(x, got[g])) {
      std::snprintf(line, sizeof line, "  %-56s | %s\n", left.c_str(),
                    describe(got[g], withParams, withPos).c_str());
      ++g;
    } else if (x.flags & Optional) {
      std::snprintf(line, sizeof line, "  %-56s | %s\n", left.c_str(), "-");
    } else {
      // The mismatched message is used up as well, which keeps later rows paired when one message
      // merely replaced another. It is printed with all its details, whatever the row asked to
      // check.
      ok = false;
      std::string right = g < got.size() ? describe(got[g], true, true) : "(nothing)";
      std::snprintf(line, sizeof line, "! %-56s | %s\n", left.c_str(), right.c_str());
      if (g < got.size())
        ++g;
    }
    table << line;
  }
  // Messages beyond the last expected row are failures too: the table must account for everything
  // recorded.
  for (; g < got.size(); ++g) {
    ok = false;
    std::snprintf(line, sizeof line, "! %-56s | %s\n", "(nothing)", describe(got[g], true, true).c_str());
    table << line;
  }
  // The failure is reported at the location handed down by expectSequence rather than here, so it
  // can point at the test.
  if (!ok)
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << table.str();
}

// How the message now arriving came: the dispatch it answers, and whether the default procedure
// of an outer message sent it. Kept per thread, as sends nest.
thread_local const MSG* claimedDispatch = nullptr;
thread_local int defProcDepth = 0;

}  // namespace

void expectSequence(const Scenario& scenario, std::source_location where) {
  compare(scenario.name, scenario.expected, where);
}

void expectSequence(const char* scenario, std::initializer_list<Expect> expected,
                    std::source_location where) {
  compare(scenario, std::vector<Expect>(expected), where);
}

// Records first and answers afterwards, so an outer message stands in the log before those sent
// while handling it. The thread's arrival state is saved, changed for the handler and restored on
// return, which lets calls nest to any depth.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log& log = Log::get();
  const MSG* d = platform::dispatchedMessage();
  // Counts as posted only if it equals the message being dispatched in all four fields and that
  // dispatch has not been claimed. Without the claim, a handler that sends itself an identical
  // message would have it recorded as posted again.
  bool posted = d && d != claimedDispatch && d->hwnd == hwnd && d->message == message &&
                d->wParam == wParam && d->lParam == lParam;
  unsigned arrival = (posted ? Posted : None) | (defProcDepth > 0 ? DefProc : None);
  log.record(hwnd, message, wParam, lParam, arrival);
  // Kept so that a nested dispatch, say from a message loop run inside a handler, hands the claim
  // back to the outer one.
  const MSG* outerClaim = claimedDispatch;
  if (posted)
    claimedDispatch = d;
  int outerDepth = defProcDepth;
  defProcDepth = 0;  // what the handler sends is its own, not the default procedure's
  LRESULT result;
  std::optional<LRESULT> answered;
  // An empty answer passes the message on to the default procedure; a handler that returns a
  // value, even 0, replaces it.
  if (log.react)
    answered = log.react(hwnd, message, wParam, lParam);
  if (answered) {
    result = *answered;
  } else {
    // Messages arriving while this call runs are marked DefProc, such as the WM_SIZE that the
    // default procedure sends for WM_WINDOWPOSCHANGED. The value is set, not counted up: only the
    // innermost handler decides.
    defProcDepth = 1;
    result = DefWindowProcW(hwnd, message, wParam, lParam);
  }
  defProcDepth = outerDepth;
  claimedDispatch = outerClaim;
  return result;
}

void registerClass(const char16_t* name, HBRUSH background, UINT style) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = recordingProc;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  // Classes last beyond a single test, so registering the name again is expected to fail with this
  // one error. The first registration's background and style then stay in force.
  if (!RegisterClassW(&wc)) {
    ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  }
}

HWND create(const char* name, const char16_t* cls, DWORD style, HWND parent, int x, int y, int w, int h,
            DWORD exStyle, void* param) {
  // Announced before creation so that record can name the window from its first message on.
  Log::get().nameNext(name);
  HWND hwnd = CreateWindowExW(exStyle, cls, u"", style, x, y, w, h, parent, nullptr, nullptr, param);
  // Names the handle directly as well, for a window that record has not named during creation.
  if (hwnd)
    Log::get().name(hwnd, name);
  // Withdraws a name nobody took, for instance after a failed creation; otherwise the next unnamed
  // window would receive it.
  Log::get().nameNext("");
  return hwnd;
}

}  // namespace trace
