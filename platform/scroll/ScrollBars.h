// Scroll bars of WS_VSCROLL/WS_HSCROLL windows (internal): their place in the frame, and the
// tracking of a click on them (arrows repeating on the clock, the page area, the thumb).
#pragma once

#include "platform/WinInput.h"

namespace platform {

struct Wnd;

// The bar's rectangle on the screen; false when the window shows no such bar.
bool scrollBarRect(Wnd& w, int bar, RECT* screen);
// A left click on a bar at a screen point: scrolls and follows the pointer until the button
// goes up (the window holds the capture meanwhile).
void beginScrollTracking(Wnd& w, int bar, POINT screen);

}  // namespace platform
