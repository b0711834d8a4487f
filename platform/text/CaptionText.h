// The title in a frame's caption (internal), for the non-client painting of top-level windows:
// bold in the default GUI font's size, caption text colour, vertically centred, clipped.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/WinTypes.h"

namespace platform {

// `box` is the caption bar in the user space of `cr`; the text starts 2 pixels in.
void drawCaptionText(cairo_t* cr, const RECT& box, const std::u16string& title);

}  // namespace platform
