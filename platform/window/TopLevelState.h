// What the window system tells a display of its top-level windows (internal): see
// TopLevelState in platform/Display.h.
#pragma once

#include "platform/Display.h"

namespace platform {

// Tells the display, from the calling thread's loop turn, the state of each of its top-level
// windows that changed since it was last told, and which are no longer top-level windows.
void pushTopLevelStates();

// The pixels of an icon, from the icon code (resources/), which sets the reader when it is
// linked: wherever an icon can exist. Without one, windows are told of no icon.
using IconImageReader = TopLevelImage (*)(HICON icon);
void setIconImageReader(IconImageReader reader);
// The pixels of an icon through that reader; empty for none.
TopLevelImage iconImageForDisplay(HICON icon);

}  // namespace platform
