// WindowEvents: the program-wide registry of window events. A (window, code, sub code) key has a
// Dependee that listeners subscribe to; firing calls the listeners of (window, 0, 0), then those
// of (window, code, 0), then, for a sub code other than 0, those of (window, code, sub code).
// Controls hear their own notifications this way: the parent's Window fires them on the
// control's Window.
//
// The keys of a window are kept with the Window itself, so that firing costs no search of the
// whole registry, and a Window made later at the same address never inherits the listeners of
// a gone one.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "gui/Forward.h"

class WindowEvents {
 public:
  // The Dependee of the key, made on first use; the registry keeps it (not counted for the
  // caller) until the window's WM_DESTROY.
  Dependee* get(Window* window, uint32_t code, uint32_t subCode);
  // Fires the (window, 0, 0), (window, code, 0) and (window, code, sub code) listeners that exist.
  // Listeners may subscribe, unsubscribe, destroy windows and release widgets meanwhile.
  void fire(Window* window, uint32_t code, uint32_t subCode, WindowEvent* event);
  // Drops every key of the window, and the listeners on them (in WM_DESTROY).
  void removeWindow(Window* window);

 private:
  // The key's Dependee, or null.
  static Dependee* find(Window* window, uint32_t code, uint32_t subCode);
};

WindowEvents* getWindowEvents();
