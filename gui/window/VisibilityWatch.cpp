// The visibility watch: one subscription to the show event of the window and of each window
// holding it.
#include "gui/window/VisibilityWatch.h"

#include <utility>

#include "base/MemberListener.h"

VisibilityWatch::VisibilityWatch(IWindow* window, function<void(bool seen)> changed)
    : window_(window), changed_(std::move(changed)) {
  for (IWindow* w = window; w; w = w->getParent())
    watches_.push_back(subscribe(w->showEvent(), makeListener(this, &VisibilityWatch::onShowOrHide)));
  seen_ = window && window->isVisible();
}

VisibilityWatch::~VisibilityWatch() {
  watches_ = vector<ref_ptr<Subscription>>();
}

void VisibilityWatch::onShowOrHide(IEvent*) {
  bool now = window_ && window_->isVisible();
  if (now == seen_)
    return;
  seen_ = now;
  // A copy: the call may let this watch go, and the function with it.
  function<void(bool)> changed = changed_;
  if (changed)
    changed(now);
}
