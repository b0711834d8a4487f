// The sampler on the X11 display: opening the server of $DISPLAY (kept apart from the toolkit's
// headers, whose names Xlib's would shadow).
#pragma once

#include <string>

namespace sampler {

// Installs the X11 display of $DISPLAY; false with the reason.
bool openX11Display(std::string* error);
void closeX11Display();

}  // namespace sampler
