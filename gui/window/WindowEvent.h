// WindowEvent: the record handed to window-event listeners, built on the stack by the firing
// code. It keeps the window alive while it exists; a listener sets `result`, which the firing
// code copies into the message result.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "gui/window/Window.h"
#include "platform/Win32.h"

class WindowEvent : public IEvent {
 public:
  WindowEvent(Window* window, uint32_t code, uint32_t subCode, uint32_t controlId = 0, void* data = nullptr)
      : window(window), code(code), subCode(subCode), controlId(controlId), data(data) {}
  WindowEvent(const WindowEvent&) = delete;
  WindowEvent& operator=(const WindowEvent&) = delete;

  ref_ptr<Window> window;
  // The window message number for the toolkit's own events; widgets fire codes of their own.
  uint32_t code;
  uint32_t subCode;
  // LOWORD(wParam) of WM_COMMAND, else 0.
  uint32_t controlId;
  // The NMHDR of WM_NOTIFY, the DRAWITEMSTRUCT of WM_DRAWITEM, else null.
  void* data;
  LRESULT result = 0;
};
