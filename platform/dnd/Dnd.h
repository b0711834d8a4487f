// The drop-target registry's side facing the window system and the drag loop (internal).
#pragma once

#include "platform/WinOle.h"
#include "platform/WinResource.h"

namespace platform {

// The drag loop's own cursors in the system images: a copy and a move.
inline LPCWSTR const dragCopyCursor = MAKEINTRESOURCEW(32760);
inline LPCWSTR const dragMoveCursor = MAKEINTRESOURCEW(32761);

// The window is being freed: its target (if any) is released with it.
void dropTargetWindowGone(HWND window);
// The target registered on the window, counted for the caller; null when there is none.
IDropTarget* takeDropTarget(HWND window);

}  // namespace platform
