// The panel base: its pane, the saved-state registration and the hooks.
#include "client/panel/PanelBase.h"

// Ties a panel to its pane: the saved state is registered only once the pane exists, and interface
// and window queries are passed on to it.
PanelBase::PanelBase(IBase* parent) : pane_(createBorderPane(parent, 0, 0)) {
  if (pane_)
    persistence_ = createPersistentDependence(pane_, static_cast<IPersistent*>(this));
}

PanelBase::~PanelBase() {
  companionHook_ = nullptr;
  showHook_ = nullptr;
  stateHook_ = nullptr;
  openHook_ = nullptr;
  dragHook_ = nullptr;
  persistence_ = nullptr;
  pane_ = nullptr;
}

void* PanelBase::getInterface(uint32_t id) {
  return pane_ ? pane_->getInterface(id) : nullptr;
}

IWindow* PanelBase::paneWindow() const {
  return pane_ ? pane_->getWindow() : nullptr;
}

void PanelBase::fire(ref_ptr<EventListener> const& hook, IEvent* event) {
  // The parameter refers to the panel's own field, so only this copy keeps the listener alive if
  // it replaces its hook.
  if (ref_ptr<EventListener> held = hook)
    held->onEvent(event);
}
