// Reading a context's clip region back, so that code which narrows the clip for a while can
// put the caller's clip back afterwards. Kept apart from WinGdi.h, which nearly every file
// includes, because only the few callers that lend out a context's clip need it.
#pragma once

#include "platform/WinTypes.h"

// Copies into `region` (an existing region) the clip a SelectClipRgn narrowed the context to,
// in device units, and answers 1; answers 0, leaving `region` alone, when nothing narrows the
// window's own clip (selecting a null region then restores the same clip); -1 and
// ERROR_INVALID_HANDLE for a bad context or region.
int GetClipRgn(HDC dc, HRGN region);
