// Field: a form row that binds a variable to a value control (a level bar, a schedule, a colour
// button, a checked list, a track bar). Each kind of field makes its control; the field copies
// the variable in and out and reports the control's changes and validity through its row label.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/value/ValueControl.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/String.h"

class Field : public RefCountedAs<IView> {
 public:
  // The variable is of the control's value type and must outlive the field.
  Field(string const& name, void* variable) : name_(name), variable_(variable) {}

  // The label "<name>:".
  IBase* createLabel(IBase* parent) override;
  // The control (rowWidget for fields that wrap it); the label's item reports the field's state.
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isValid() override;
  // The title is the field's name, the text the control's error text; the focus stays.
  void describeError(string& title, string& text, bool focus) override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // Makes the field's control under the parent (a new control, count 0, or null).
  virtual ValueControl* createControl(IBase* parent) = 0;
  // The control's change event: changed (or changed and invalid) while the field is enabled.
  void onControlChanged(IEvent* event);

  string const& getName() const { return name_; }
  ValueControl* getControl() const { return control_; }
  ViewLabel* getLabel() const { return label_; }

 protected:
  ~Field() override = default;
  // What createWidget answers once the control exists: the control itself, unless the kind
  // places it in a pane of its own.
  virtual IBase* rowWidget() { return control_; }
  void setState(LabelState state);
  void* variable() const { return variable_; }

 private:
  string name_;
  void* variable_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<ValueControl> control_;
  ref_ptr<Subscription> changeSubscription_;
  int enableCount_ = 0;
};
