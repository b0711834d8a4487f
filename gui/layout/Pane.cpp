// Pane: the window, interface 1 and the passing on of the focus.
#include "gui/layout/Pane.h"

#include "gui/window/DialogCodes.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"

void* Pane::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool Pane::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg == WM_SETFOCUS && forwardsFocus_ && window_)
    focusFirstChild(window_);
  // A pane that passes the focus on is no stop of its own for Tab and the arrows: its tab
  // stops follow it in the focus order anyway, and a pane with none (the empty centre of the
  // disconnected main window) kept a focus that nothing showed and no key reached.
  if (msg == WM_GETDLGCODE && forwardsFocus_) {
    *result = DLGC_STATIC;
    return true;
  }
  return false;
}

bool Pane::createIn(IBase* parent) {
  window_ = createPaneWindow(parent, this, false);
  if (!window_)
    return false;
  window_->show(true);
  return true;
}
