// Extensions of the message loop that have no Win32 counterpart: descriptors watched by the
// calling thread's wait, and a pump that drains everything pending without blocking.
#pragma once

#include <functional>
#include <string>

#include "platform/WinUser.h"

namespace platform {

// Called on the watching thread, from inside its message wait, with poll()'s revents.
using FdCallback = std::function<void(int fd, short revents)>;

// Watches `fd` for `events` (POLLIN, POLLOUT) in the calling thread's wait. A second watch of the
// same descriptor replaces the first. The callback may unwatch.
[[nodiscard]] bool watchFd(int fd, short events, FdCallback callback);
void unwatchFd(int fd);

// Dispatches every message the calling thread has now (posted messages, descriptors that are
// ready, due timers, pending paints) until none is left; never blocks. A WM_QUIT found on the
// way stays pending for the caller's loop. Answers the number of messages dispatched.
// A window that keeps posting to itself or invalidating itself while it paints would keep the
// pump busy for ever: after pumpLimit messages it stops, tells the limit handler what was still
// pending, and answers -1.
inline constexpr int pumpLimit = 200000;
int pumpUntilIdle();
// Called when a pump reaches its limit, with a description of what was pending (the default
// writes it to stderr). Test programs install one that fails the running test. Answers the
// handler installed before; null installs the default.
using PumpLimitHandler = void (*)(const std::string& pending);
PumpLimitHandler setPumpLimitHandler(PumpLimitHandler handler);

// How a nested loop ended.
enum class NestedLoopEnd {
  Done,       // its condition came true
  Quit,       // WM_QUIT was retrieved; it is posted again for the loop outside
  OwnerGone,  // the window it belongs to was destroyed
};

// A modal loop nested in a handler, shared by popup menus, drag and drop and dialogs. It waits
// and dispatches as the program's own loop does: sent and posted messages, input (translated
// with TranslateMessage), timers, paints, watched descriptors and the display's turns keep
// running. `done` is asked before each wait and after each message; `filter`, when given, sees
// each retrieved message first and answers true for one it took (it is then not dispatched).
// Any handler may run one, window-manager events included: they are applied at retrieval.
struct NestedLoop {
  HWND owner = nullptr;  // the loop ends when it is destroyed (null: no owner)
  std::function<bool()> done;
  std::function<bool(MSG& msg)> filter;
};
NestedLoopEnd runNestedLoop(const NestedLoop& loop);

// The message DispatchMessageW is delivering on the calling thread (the innermost, in nested
// loops), null outside any dispatch. Message-sequence tests tell posted from sent messages by it.
const MSG* dispatchedMessage();

}  // namespace platform
