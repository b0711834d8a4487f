// VisibilityWatch: whether a window can be seen, that is it and every window holding it shown
// up to its top-level window, and a call each time that changes. A tabbed or paged pane hides
// the pages that are not its selected one, so a window on such a page, or in a hidden top-level
// window, is not seen whatever its own style says. GUI thread only.
#pragma once

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/window/IWindow.h"
#include "runtime/Vector.h"

class VisibilityWatch final : public RefCounted {
 public:
  // Watches the window and the windows that hold it now (a toolkit window keeps its parent for
  // life). The call comes after each change with the new state, never for the state at
  // construction; it may let the watch go.
  VisibilityWatch(IWindow* window, function<void(bool seen)> changed);

  bool seen() const { return seen_; }

 protected:
  ~VisibilityWatch() override;

 private:
  void onShowOrHide(IEvent* event);

  ref_ptr<IWindow> window_;
  function<void(bool)> changed_;
  vector<ref_ptr<Subscription>> watches_;
  bool seen_ = false;
};
