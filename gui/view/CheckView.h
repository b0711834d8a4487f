// CheckView: a flag as one check box whose caption is the view's name; the caption turns blue
// once the user toggles the box, whatever the box shows afterwards.
#pragma once

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/CheckBox.h"
#include "gui/view/IView.h"

class CheckView final : public RefCountedAs<IView>, public IBoolView {
 public:
  CheckView(string const& name, bool* variable) : name_(name), variable_(variable), change_(new Dependee) {}

  // 27 answers the IBoolView.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return true; }
  // None: the box carries the name.
  IBase* createLabel(IBase*) override { return nullptr; }
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override { return changed_; }
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // IBoolView: the box's state; the change event fires on each toggle, after load and when the
  // view is enabled or disabled.
  bool getValue() override { return box_ && box_->isChecked(); }
  IDependee* changeEvent() override { return change_; }

  void onBoxChanged(IEvent* event);
  CheckBox* getBox() const { return box_; }

 private:
  ~CheckView() override = default;
  // Blue while changed, else window text; grey while disabled.
  void colourCaption();

  string name_;
  bool* variable_;
  ref_ptr<CheckBox> box_;
  ref_ptr<Subscription> boxSubscription_;
  ref_ptr<Dependee> change_;
  int enableCount_ = 0;
  bool changed_ = false;
  bool loading_ = false;
};

[[nodiscard]] CheckView* createCheckView(string const& name, bool* variable);
