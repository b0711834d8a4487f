// The sampler on the X11 display: a sheet in a real window titled "zorv sampler", the messages
// it gets printed a line each, until the window is closed.
#pragma once

#include "Sheet.h"

namespace sampler {

// Runs the sheet on the X server of $DISPLAY; answers the program's exit status.
int runOnX11(const Sheet& sheet, WNDPROC sheetProc);

}  // namespace sampler
