// Pane: the window, interface 1 and the passing on of the focus.
#include "gui/layout/Pane.h"

#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"

void* Pane::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool Pane::onMessage(UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg == WM_SETFOCUS && forwardsFocus_ && window_)
    focusFirstChild(window_);
  return false;
}

bool Pane::createIn(IBase* parent) {
  window_ = createPaneWindow(parent, this, false);
  if (!window_)
    return false;
  window_->show(true);
  return true;
}
