// The bell: MessageBeep sounds the display's bell (XBell on X11; counted on the headless display)
// and returns at once. Kept apart from WinUser.h, which nearly every file includes, because only
// the few callers that ring need it.
#pragma once

#include "platform/WinTypes.h"

// The type is not distinguished: every beep is the display's one bell.
BOOL MessageBeep(UINT type);
