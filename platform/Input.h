// The one way raw input enters the window system. A display (the headless injector, X11) reports
// what the user did; which window hears it is decided when a thread retrieves it, after the
// messages posted before it, so that a key typed after Tab reaches the focus Tab moved to.
#pragma once

#include "platform/WinTypes.h"

namespace platform {

// The pointer moved to a screen point.
void inputPointerMove(POINT screen);
// The top-level window the display shows under the pointer, told before the pointer input it
// reports (null: none of ours, or the display cannot say). That input goes to this window while
// the point lies in it, whatever the window system's own stacking says: what the person sees is
// what the display stacks, and a click on a dialog the window system had put under its owner
// reached the owner.
void inputPointerOver(HWND topLevel);
// A button went down or up where the pointer is: 0 left, 1 right, 2 middle.
void inputButton(int button, bool down);
// The wheel turned; 120 per notch, positive away from the user.
void inputWheel(int delta);
// A key went down or up. Modifiers may be given sided (VK_LSHIFT, VK_RCONTROL, VK_RMENU) or
// plain, which counts as the left one. `character` is what the keyboard layout makes of the key
// with the shift state of the moment (0 for none); TranslateMessage turns it into WM_CHAR.
void inputKey(int virtualKey, bool down, char32_t character = 0);
// The keyboard as it is now, told after a time in which its events went elsewhere (another
// program had the focus, or the window that had it went): `held` says of each virtual key
// (modifiers sided) whether it is down. A key the window system holds down that is up there
// went up unseen: it goes up in the key state without a message, so that an Alt released after
// Alt+F4 closed its window does not stay down for the next window.
void inputKeysHeld(bool const (&held)[256]);
// Text that comes without a key (an input method): WM_CHAR for each UTF-16 unit.
void inputCharacter(char32_t character);

// What the window manager did to a top-level window. These are delivered like the input above:
// the window system applies them when the window's thread retrieves them, so the handlers they
// run (WM_SIZE, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_SETFOCUS) may open a nested loop, which
// then still gets the display's events.
// The window manager put the client area of a framed window at this screen rectangle.
void inputWindowPlaced(HWND topLevel, RECT clientOnScreen);
// The window manager minimised (SW_MINIMIZE), restored (SW_RESTORE) or maximised (SW_MAXIMIZE) it.
void inputWindowShowState(HWND topLevel, int showCommand);
// The keyboard focus came to this window of ours, or (null) went to another program.
void inputActivation(HWND topLevel);
// Whether the calling thread holds reported window-manager events it has not applied yet. A
// display tells the server nothing about its windows meanwhile: it would put back the place,
// state or focus that the events are about to change.
bool windowManagerEventsPending();

}  // namespace platform
