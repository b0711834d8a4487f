// Keyboard navigation without the system's dialog manager: the focus routines that panes and
// widgets share, and dialogKeyFilter, the event loop's filter that gives every window Tab,
// arrow, Enter, Escape, Ctrl+Tab, Ctrl+F4, undo, redo and F11 behaviour.
#pragma once

#include "gui/window/IWindow.h"
#include "platform/Win32.h"

// Tries to give one window the focus: with tabStopsOnly it must be a tab stop, and either way it
// must not call itself static (WM_GETDLGCODE). A widget answering IFocusDelegate moves the focus itself.
// A window that takes text has all of it selected.
bool tryFocus(IWindow* window, bool forward, bool tabStopsOnly);
// The focus to the first tab stop inside the window that takes it.
void focusFirstChild(IWindow* window);
// The focus to the next (previous) eligible window of the root's focus order, wrapping around;
// false when nothing took it.
bool moveFocus(IWindow* root, bool forward, bool tabStopsOnly);
// The loop's filter of dialog keys; true when the key was consumed (neither translated nor
// dispatched). Closing keys ask the root to close (WM_SYSCOMMAND SC_CLOSE), so its own close path
// and questions run.
bool dialogKeyFilter(MSG* msg);
