// The program's main window and the top-level window that contains an object: the owners that
// dialogs, message boxes and menus take when they have no better one. getTopWindow() itself is
// declared in common (confirm/ToolkitDialogs.h), which the toolkit answers once
// installToolkitServices has run.
#pragma once

#include "base/IBase.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/window/IWindow.h"

// Set once by the GUI loop, which keeps one counted reference until the process ends.
void setTopWindow(IWindow* window);
// The object's window (it must have one), then its parents while each still has a native window
// and holds the previous one as a child: the top-level window that contains the object.
IWindow* getParentWindow(IBase* object);
// Installs the toolkit's answers to common's toolkit services (the top window, the clipboard and
// the message boxes).
void installToolkitServices();
