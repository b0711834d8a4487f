// NotView: a negation flag as a small check box in front of another view ("Not"), sharing that
// view's row label; without a label the box's own caption is coloured.
#pragma once

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/CheckBox.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"

class NotView final : public RefCountedAs<IView>, public IBoolView {
 public:
  // The inner view may be null.
  NotView(bool* negate, IView* inner, string const& caption)
      : negate_(negate), inner_(inner), change_(new Dependee), caption_(caption) {}

  // 27 answers the IBoolView.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return inner_ ? inner_->isValid() : true; }
  void describeError(string& title, string& text, bool focus) override;
  // The inner view's label.
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  bool getValue() override { return box_ && box_->isChecked(); }
  IDependee* changeEvent() override { return change_; }

  void onBoxChanged(IEvent* event);
  CheckBox* getBox() const { return box_; }
  ViewLabel* getViewLabel() const { return label_; }

 private:
  ~NotView() override = default;
  void setState(LabelState state);

  bool* negate_;
  ref_ptr<CheckBox> box_;
  ref_ptr<Subscription> boxSubscription_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<IView> inner_;
  ref_ptr<Dependee> change_;
  ref_ptr<FlowPane> pane_;
  int enableCount_ = 0;
  string caption_;
  bool loading_ = false;
};

// The negation box with the empty caption in front of the inner view (which may be null).
[[nodiscard]] NotView* createNotView(bool* negate, IView* inner);
