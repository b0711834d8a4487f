// The text code's view of GDI objects and contexts (internal): the logical font behind a font
// handle and the face a context measures and draws with.
#pragma once

#include <memory>

#include "platform/text/LogicalFont.h"

namespace platform {

struct DeviceContext;

// Null for a handle that is not a font (stock fonts answer their logical font).
std::shared_ptr<LogicalFont> fontOf(void* fontHandle);
// The face of the font selected into the context (the system font when none is); null (and the
// last error) for a handle that is not a live context. `context` (may be null) gets the context.
std::shared_ptr<FontFace> contextFace(HDC dc, DeviceContext** context);

}  // namespace platform
