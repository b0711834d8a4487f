// InnerViewField: what the address and object-reference fields share, a row around an inner view
// (the edit or the combo) whose validity, error, changed mark and enabling are the inner view's;
// the row's own enable count covers its buttons.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/view/IView.h"
#include "runtime/String.h"

class InnerViewField : public RefCountedAs<IView> {
 public:
  bool isValid() override { return !inner_ || inner_->isValid(); }
  void describeError(string& title, string& text, bool focus) override {
    if (inner_)
      inner_->describeError(title, text, focus);
  }
  bool isChanged() override { return inner_ && inner_->isChanged(); }
  void enable() override {
    if (inner_)
      inner_->enable();
    enableCount(enableCount_);
  }
  void disable() override {
    if (inner_)
      inner_->disable();
    disableCount(enableCount_);
  }
  bool isEnabled() override { return enableCount_ >= 0; }

  IView* inner() const { return inner_; }

 protected:
  ~InnerViewField() override = default;

  int enableCount_ = 1;
  ref_ptr<IView> inner_;
};
