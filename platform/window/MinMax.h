// The sizes WM_GETMINMAXINFO offers a window before its procedure changes them (internal): the
// one default, for creation, resizing and the limits a screen display tells its window manager.
#pragma once

#include "platform/WinUser.h"

namespace platform {

struct Wnd;

// Maximised: the work area of the window's monitor (the parent's client area for a child),
// frame included; tracking: from the system's minimum to the virtual screen.
MINMAXINFO defaultMinMaxInfo(const Wnd& w);

}  // namespace platform
