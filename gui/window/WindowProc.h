// The one window procedure of every toolkit window and subclassed control, and the creation of
// Windows: createWindow makes the native window and binds its Window; the widget passes itself
// as the handler.
#pragma once

#include "base/IBase.h"
#include "gui/window/Window.h"
#include "runtime/String.h"

// Routes a message to the handler first, then to the Window's own handling, then to default
// processing; a handle without a live Window goes to DefWindowProcW.
LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A new Window over a new native window of `className` (not yet counted: the caller's reference
// is the first), or null. The parent is any object answering interface 1. A window of a system
// class ("EDIT", "BUTTON", ...) is subclassed: its handler then sees every message after
// creation before the control's own procedure. An unregistered class fails without a message,
// so that callers can register their class lazily and try once more.
[[nodiscard]] Window* createWindow(IBase* parent, IWindowHandler* handler, string const& className,
                                   string const& text, DWORD style, DWORD exStyle);
