// CheckedEditView: a check box in front of an edit view; the box says whether the value is set
// at all. Typing into the empty read-only edit checks the box, emptying the edit unchecks it, and
// storing with the box unchecked writes the convertor's default value.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/CheckBox.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/EditView.h"

class CheckedEditView final : public RefCountedAs<IView> {
 public:
  // Width 0 makes the edit 8 characters wide.
  CheckedEditView(string const& name, void* variable, IConvertor* convertor, int width);

  bool isValid() override;
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // A view disabled by a rule stores nothing: the variable keeps the value it was loaded from,
  // rather than the default that its unchecked box would mean.
  void store() override;
  bool isChanged() override;
  // Passed to the edit view; then the box is enabled with it and checked while it is enabled and
  // holds text.
  void enable() override;
  void disable() override;
  bool isEnabled() override { return inner_->isEnabled(); }

  void onBoxChanged(IEvent* event);
  void onEditChanged(IEvent* event);
  void onEditChar(IEvent* event);

  CheckBox* getBox() const { return box_; }
  EditView* getInner() const { return inner_; }

 private:
  ~CheckedEditView() override = default;
  void setState(LabelState state);
  void followInner();

  string name_;
  void* variable_;
  ref_ptr<IConvertor> convertor_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<EditView> inner_;
  ref_ptr<CheckBox> box_;
  ref_ptr<FlowPane> pane_;
  ref_ptr<Subscription> boxSubscription_;
  ref_ptr<Subscription> editSubscription_;
  ref_ptr<Subscription> charSubscription_;
  int width_;
  // Set while the box's handler reloads the inner view.
  bool switching_ = false;
};

[[nodiscard]] CheckedEditView* createCheckedIntegerView(string const& name, uint32_t* variable, int base,
                                                        uint32_t min, uint32_t max);
[[nodiscard]] CheckedEditView* createCheckedNumberView(string const& name, uint64_t* variable);
[[nodiscard]] CheckedEditView* createCheckedAddressView(string const& name, uint32_t* variable,
                                                        bool allowZero);
