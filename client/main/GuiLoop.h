// The common tail of the program's ways to show a window: runGuiLoop prepares the GUI, makes the
// one top-level window through a factory, places it (where it was last time, else centred),
// restores its state from the views and runs the event loop until the quit message;
// saveViewsAndQuit writes the views file and ends the loop.
#pragma once

#include "base/IBase.h"
#include "base/OldMessage.h"
#include "gui/window/IWindow.h"
#include "runtime/String.h"

// Builds the application's top window (the main window, or the crash report).
class TopWindowFactory : public IBase {
 public:
  // The window, counted for the caller; null when nothing could be built.
  virtual IWindow* create() = 0;
};

// 1 when a GUI library is missing or no top window could be made, else the code that ended the
// loop. The top window is kept (and answered by getTopWindow) for the rest of the run.
int runGuiLoop(TopWindowFactory* factory, OldMessage const& views);
// The top window's state and placement to the views file at path, then the quit message (code
// 0), whatever happened to the file.
void saveViewsAndQuit(string const& path);
