// The drop-target registry's side facing the window system and the drag loop (internal).
#pragma once

#include "platform/WinOle.h"

namespace platform {

// The window is being freed: its target (if any) is released with it.
void dropTargetWindowGone(HWND window);
// The target registered on the window, counted for the caller; null when there is none.
IDropTarget* takeDropTarget(HWND window);

}  // namespace platform
