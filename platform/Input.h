// The one way raw input enters the window system. A display (the headless injector, X11) reports
// what the user did; which window hears it is decided when a thread retrieves it, after the
// messages posted before it, so that a key typed after Tab reaches the focus Tab moved to.
#pragma once

#include "platform/WinTypes.h"

namespace platform {

// The pointer moved to a screen point.
void inputPointerMove(POINT screen);
// A button went down or up where the pointer is: 0 left, 1 right, 2 middle.
void inputButton(int button, bool down);
// The wheel turned; 120 per notch, positive away from the user.
void inputWheel(int delta);
// A key went down or up. Modifiers may be given sided (VK_LSHIFT, VK_RCONTROL, VK_RMENU) or
// plain, which counts as the left one. `character` is what the keyboard layout makes of the key
// with the shift state of the moment (0 for none); TranslateMessage turns it into WM_CHAR.
void inputKey(int virtualKey, bool down, char32_t character = 0);
// Text that comes without a key (an input method): WM_CHAR for each UTF-16 unit.
void inputCharacter(char32_t character);

}  // namespace platform
