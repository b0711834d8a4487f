// PanelBase: the common base of the panels. It owns the panel's pane (a border pane in the
// parent, into which the panel puts its content), registers the panel's saved state for the
// pane's window, and keeps the five hooks through which the panel talks to its container.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefPtr.h"
#include "client/panel/IPanel.h"
#include "gui/layout/BorderPane.h"
#include "gui/window/Persistent.h"

class PanelBase : public IPanel, public IPersistent {
 public:
  // Makes the pane in the parent; every hook is null. A pane that cannot be made leaves the
  // panel without a window (interface 1 answers null).
  explicit PanelBase(IBase* parent);

  // addRef and release stay to the concrete panel, which brings its own count.
  // Every interface is asked of the pane: interface 1 is the pane's window, never the panel.
  void* getInterface(uint32_t id) override;

  void setDragHook(EventListener* hook) override { dragHook_ = hook; }
  void setOpenHook(EventListener* hook) override { openHook_ = hook; }
  void setStateHook(EventListener* hook) override { stateHook_ = hook; }
  void setShowHook(EventListener* hook) override { showHook_ = hook; }
  void setCompanionHook(EventListener* hook) override { companionHook_ = hook; }

  // No state of its own; panels with state override both.
  void load(OldMessage const& message) override {}
  void save(OldMessage& message) override {}

  BorderPane* pane() const { return pane_; }
  // The pane's window, or null.
  IWindow* paneWindow() const;

 protected:
  ~PanelBase() override;

  // Each fires its hook, when one is set, with the event. The hook is held while it runs: a
  // listener may set another hook or let the panel go.
  void fireDrag(ShowRequest* request) { fire(dragHook_, request); }
  void fireOpen(ShowRequest* request) { fire(openHook_, request); }
  void fireStateChanged() { fire(stateHook_, nullptr); }
  void fireShow(ShowRequest* request) { fire(showHook_, request); }
  void fireCompanion(ShowRequest* request) { fire(companionHook_, request); }

 private:
  static void fire(ref_ptr<EventListener> const& hook, IEvent* event);

  // Released in reverse order: the hooks, the registration, then the pane.
  ref_ptr<BorderPane> pane_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<EventListener> dragHook_;
  ref_ptr<EventListener> openHook_;
  ref_ptr<EventListener> stateHook_;
  ref_ptr<EventListener> showHook_;
  ref_ptr<EventListener> companionHook_;
};
