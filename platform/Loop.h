// Extensions of the message loop that have no Win32 counterpart: descriptors watched by the
// calling thread's wait, and a pump that drains everything pending without blocking.
#pragma once

#include <functional>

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
int pumpUntilIdle();

// The message DispatchMessageW is delivering on the calling thread (the innermost, in nested
// loops), null outside any dispatch. Message-sequence tests tell posted from sent messages by it.
const MSG* dispatchedMessage();

}  // namespace platform
