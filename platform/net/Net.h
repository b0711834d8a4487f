// What the queue and the window tree need of sockets (internal): a socket notification taken
// from the queue re-arms its event; a destroyed window's selections are dropped.
#pragma once

#include "platform/WinUser.h"

namespace platform {

void socketMessageTaken(const MSG& msg);
void forgetSocketsOf(HWND hwnd);

}  // namespace platform
