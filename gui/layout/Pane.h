// Pane: what the layout panes share. A pane owns one child window of the pane class, is that
// window's handler, and places the windows created inside it; it answers interface 1 with its
// window. The window holds the pane until the window is destroyed, the pane holds the window
// until the pane goes.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

class Pane : public RefCountedAs<IWindowHandler> {
 public:
  Window* getWindow() const { return window_; }
  void* getInterface(uint32_t id) override;
  // Panes that pass the focus on give it to their first tab stop and let default processing
  // go on.
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The factories' step: makes and shows the pane's window inside the parent; false (with the
  // window's line) when it cannot be made.
  bool createIn(IBase* parent);

 protected:
  explicit Pane(bool forwardsFocus) : forwardsFocus_(forwardsFocus) {}

  ref_ptr<Window> window_;

 private:
  bool forwardsFocus_;
};

// The factories' last step: the pane when its window exists, else nothing is left of it.
template <class P>
P* madeOrNull(P* pane, bool created) {
  if (created)
    return pane;
  ref_ptr<P> drop = pane;
  return nullptr;
}

// The window of an object (interface 1), or null.
inline IWindow* windowOf(IBase* object) {
  return object ? static_cast<IWindow*>(object->getInterface(iid::window)) : nullptr;
}
