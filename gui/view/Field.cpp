// The value-control field: label states, loading, storing and counted enabling.
#include "gui/view/Field.h"

#include "base/MemberListener.h"

IBase* Field::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* Field::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  control_ = createControl(parent);
  if (!control_)
    return nullptr;
  changeSubscription_ = subscribe(control_->changeEvent(), makeListener(this, &Field::onControlChanged));
  // A disable() that came before the control existed could only change the count, so it is applied
  // here.
  if (!isEnabled())
    control_->setEnabled(false);
  return rowWidget();
}

void Field::setState(LabelState state) {
  if (label_)
    label_->setState(item_, state);
}

void Field::onControlChanged(IEvent*) {
  if (!isEnabled() || !control_)
    return;
  // An invalid value still counts as a change, so the label shows both.
  setState(control_->isValid() ? LabelState::Changed : LabelState::ChangedInvalid);
}

void Field::load() {
  if (!control_)
    return;
  control_->setValue(variable_);
  // Set after setValue, so that if the control reports the new value as a change, the label still
  // ends as Unchanged or Invalid.
  setState(control_->isValid() ? LabelState::Unchanged : LabelState::Invalid);
}

void Field::store() {
  if (!control_)
    return;
  // The value is copied without asking whether it is valid, so a caller that must keep bad values
  // out asks isValid() first.
  control_->getValue(variable_);
  setState(LabelState::Unchanged);
}

bool Field::isValid() {
  // A field whose control was never made counts as valid and does not hold up the form.
  return !control_ || control_->isValid();
}

void Field::describeError(string& title, string& text, bool) {
  title = name_;
  text = control_ ? control_->errorText() : string();
}

bool Field::isChanged() {
  return label_ && label_->isChanged(item_);
}

void Field::enable() {
  if (label_)
    label_->enable();
  if (enableCount(enableCount_) && control_)
    control_->setEnabled(true);
}

void Field::disable() {
  if (label_)
    label_->disable();
  if (disableCount(enableCount_) && control_)
    control_->setEnabled(false);
}
