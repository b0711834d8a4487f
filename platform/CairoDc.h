// cairo over a device context: drawing with cairo into whatever a context draws into (a
// window's area of its top-level surface, or the bitmap of a memory context), with the
// context's origins and clip already applied.
#pragma once

#include <cairo.h>

#include "platform/WinTypes.h"

namespace platform {

// A cairo context whose user space is the context's logical space, clipped to its clip. It
// belongs to the device context: do not destroy it; wrap changes in cairo_save/cairo_restore.
// It stays valid until the context is released, a bitmap is selected or the clip changes; take
// it again after any of those. Null for an invalid handle and for the screen context.
cairo_t* cairoForDc(HDC dc);

// A new reference to the surface a context draws into (for a memory context holding a 32-bit
// DIB section, the section's pixels with alpha); the caller destroys it. Null as above.
cairo_surface_t* cairoSurfaceForDc(HDC dc);

}  // namespace platform
