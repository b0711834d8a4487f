// Message-sequence tables for window-system tests: window procedures record what reaches
// them, telling posted from sent messages, parent notifications and messages sent from inside
// the default procedure; a scenario compares the record with a named table of expected messages
// and, on a mismatch, prints both side by side at the caller's line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "platform/Win32.h"

namespace trace {

enum Flags : unsigned {
  None = 0,       // sent to the procedure (SendMessage or a call of the window system)
  Optional = 1,   // may be missing
  CheckW = 2,     // wParam must match
  CheckL = 4,     // lParam must match
  Posted = 8,     // taken from the queue and dispatched
  Parent = 16,    // received by a window marked as the scenario's parent (its notifications)
  DefProc = 32,   // sent from inside DefWindowProcW of an outer message
  PosFlags = 64,  // WM_WINDOWPOSCHANGING/CHANGED: the WINDOWPOS flags must equal the entry's lParam
};
// The bits that say how a message arrived; a table entry must give exactly those recorded.
constexpr unsigned arrivalBits = Posted | Parent | DefProc;

struct Seen {
  std::string window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  unsigned arrival = None;  // Posted, Parent, DefProc
  UINT posFlags = 0;        // the WINDOWPOS flags of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED
};

struct Expect {
  const char* window;
  UINT message;
  unsigned flags = None;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// One scenario's expected messages under its name, to keep beside the test as a static table.
struct Scenario {
  const char* name;
  std::vector<Expect> expected;
};

std::string messageName(UINT message);
// Names a number that is not a window message, for libraries that record entries of their own
// (events, callback calls) in the same log.
void nameMessage(UINT message, const std::string& name);

// The one log of a test. Windows are named so tables can say which one got a message.
class Log {
 public:
  static Log& get();
  void clear() { seen_.clear(); }
  void name(HWND hwnd, const std::string& name) { names_[hwnd] = name; }
  // The next window not yet named that gets a message takes this name (creation).
  void nameNext(const std::string& name) { pending_ = name; }
  std::string nameOf(HWND hwnd) const;
  // Messages to this window are recorded with the Parent flag.
  void parent(HWND hwnd) { parents_[hwnd] = true; }
  // Messages not worth tabling in most scenarios are left out unless kept.
  void ignore(UINT message) { ignored_[message] = true; }
  void keep(UINT message) { ignored_.erase(message); }
  // Records only these messages from now on (until reset), for scenarios about a few kinds.
  void only(std::initializer_list<UINT> messages) { only_.assign(messages.begin(), messages.end()); }
  void record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned arrival = None);
  const std::vector<Seen>& seen() const { return seen_; }
  // Per-window reactions: answer a value to handle the message, nothing to go on.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> react;
  void reset();

 private:
  std::vector<Seen> seen_;
  std::map<HWND, std::string> names_;
  std::map<UINT, bool> ignored_;
  std::map<HWND, bool> parents_;
  std::vector<UINT> only_;
  std::string pending_;
};

// Compares the log with the table (and clears the log); a mismatch fails at the caller's line.
void expectSequence(const Scenario& scenario, std::source_location where = std::source_location::current());
void expectSequence(const char* scenario, std::initializer_list<Expect> expected,
                    std::source_location where = std::source_location::current());

// A window procedure that records, lets Log::react answer, then calls DefWindowProcW. A message
// is Posted when it is the one DispatchMessageW delivers (and not a send nested in its handling).
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers a class with recordingProc once per process.
void registerClass(const char16_t* name, HBRUSH background = nullptr, UINT style = 0);
// Creates a window of `cls` and names it in the log.
HWND create(const char* name, const char16_t* cls, DWORD style, HWND parent, int x = 0, int y = 0, int w = 0,
            int h = 0, DWORD exStyle = 0, void* param = nullptr);

}  // namespace trace
