// The cairo bridge over a DC: cairo drawing into whatever the DC draws into, with its origins
// and clip applied (platform/CairoDc.h says how long the answer stays valid).
#pragma once

#include "gui/draw/DC.h"
#include "platform/CairoDc.h"

// Belongs to the DC's context: not destroyed by the caller. Null for a null DC.
inline cairo_t* cairoForDc(DC* dc) {
  return dc ? platform::cairoForDc(dc->getHandle()) : nullptr;
}
