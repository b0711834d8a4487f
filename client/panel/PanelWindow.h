// PanelWindow: one server panel (or any collection a view shows) in a top-level window of its own,
// registered with the session's window manager under "panel" and the panel's id, so that a second
// openPanelWindow raises it. A panel command the server refuses is shown in its status bar.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/String.h"

class BaseObject;
class IEnum;
class IPanel;
class Session;
class StatusBar;
class TopWindow;
class WindowManager;

class PanelWindow final : public RefCounted {
 public:
  PanelWindow(Session* session, uint32_t panelId);

  // Every interface request goes to the frame (1 answers the frame's window).
  void* getInterface(uint32_t id) override;

  // The panel changed (the title follows) or went (the window closes).
  void onPanelEvent(unsigned kind, BaseObject* object);
  // The frame got the focus: the view's window takes it.
  void onFocus(IEvent* event);
  // Shows the text in the window's status bar, made when first needed.
  void showStatus(string const& text);

  IPanel* view() const { return view_; }
  TopWindow* frame() const { return frame_; }
  StatusBar* statusBar() const { return status_; }
  string const& statusText() const { return statusText_; }

 private:
  ~PanelWindow() override;
  void onFrameDestroyed(IEvent* event);

  uint32_t panelId_;
  ref_ptr<TopWindow> frame_;
  ref_ptr<IBase> focusSubscription_;
  ref_ptr<IBase> destroySubscription_;
  ref_ptr<IPanel> view_;
  ref_ptr<IEnum> allObjects_;
  ref_ptr<IBase> allObjectsSubscription_;
  ref_ptr<StatusBar> status_;
  string statusText_;
  // Without a window manager the window keeps itself until its frame is destroyed.
  ref_ptr<PanelWindow> self_;
  friend IPanel* openPanelWindow(Session* session, uint32_t panelId);
};

// The window manager of a session's workspace: the one the lookup answers when one is set, else
// the one the session keeps, else that of the session's opener. Without one, panel windows are opened but not
// remembered, and a second open opens another.
void setSessionWindowManagerLookup(WindowManager* (*lookup)(Session* session));
WindowManager* sessionWindowManager(Session* session);

// Brings the panel's window forward when it is open, else opens it; its view (not counted), or
// null when the id names no panel.
IPanel* openPanelWindow(Session* session, uint32_t panelId);
