// The checked edit view: the box and the edit keep each other in step.
#include "gui/view/CheckedEditView.h"

#include "base/MemberListener.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/NumberConvertors.h"

// Edits a value that may be unset, with a check box for set or unset and an inner EditView that
// converts text to and from the same variable. Events from the box and the edit reach the handlers
// here, which switch the other part and mark the label item. load picks the state by the
// convertor's isSet; store writes the inner value or the convertor's default. createWidget has to
// precede both, since they return at once without a box.
CheckedEditView::CheckedEditView(string const& name, void* variable, IConvertor* convertor, int width)
    : name_(name),
      variable_(variable),
      convertor_(convertor),
      inner_(new EditView(name, variable, convertor, 0, 1, 0, false, nullptr)),
      width_(width) {}

// With the box unchecked the text does not matter, because store then writes the default without
// reading it.
bool CheckedEditView::isValid() {
  return box_ && box_->isChecked() ? inner_->isValid() : true;
}

void CheckedEditView::describeError(string& title, string& text, bool focus) {
  inner_->describeError(title, text, focus);
}

IBase* CheckedEditView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* CheckedEditView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  pane_ = createFlowPane(parent, 0);
  if (!pane_)
    return nullptr;
  box_ = createCheckBox(pane_, string());
  if (!box_)
    return nullptr;
  boxSubscription_ = subscribe(box_->changeEvent(), makeListener(this, &CheckedEditView::onBoxChanged));
  // Takes the box out of the tab order; typing into the edit checks it as well.
  box_->getWindow()->setTabStop(false);
  pane_->add(box_->getWindow());
  // The inner view takes its own item of the same label.
  inner_->createWidget(pane_, label);
  Edit* edit = inner_->getEdit();
  if (!edit)
    return nullptr;
  pane_->add(edit->getWindow());
  edit->setWidth(width_ != 0 ? width_ : 8);
  editSubscription_ = subscribe(edit->changeEvent(), makeListener(this, &CheckedEditView::onEditChanged));
  charSubscription_ = subscribe(edit->charEvent(), makeListener(this, &CheckedEditView::onEditChar));
  return pane_;
}

void CheckedEditView::load() {
  if (!box_)
    return;
  ref_ptr<CheckedEditView> keep = this;
  if (convertor_->isSet(variable_)) {
    inner_->setEditable(true);
    inner_->load();
    box_->setChecked(true);
  } else {
    inner_->setText(string());
    inner_->setEditable(false);
    box_->setChecked(false);
  }
  // Comes last so that it overrides a Changed mark onEditChanged may set when the text is emptied
  // above.
  setState(LabelState::Unchanged);
}

void CheckedEditView::store() {
  if (!box_)
    return;
  if (isEnabled()) {
    if (box_->isChecked()) {
      inner_->store();
    } else {
      convertor_->setDefault(variable_);
    }
  }
  // Reached by a disabled view too: its item becomes Unchanged though nothing was written.
  setState(LabelState::Unchanged);
}

bool CheckedEditView::isChanged() {
  // The box is tracked by the item taken here and the inner view has its own, so a change in
  // either counts.
  return (label_ && label_->isChanged(item_)) || inner_->isChanged();
}

void CheckedEditView::enable() {
  inner_->enable();
  followInner();
}

void CheckedEditView::disable() {
  inner_->disable();
  followInner();
}

// Derives the box afresh from the inner view: disabling a view that holds "5" unchecks the box,
// and enabling it again checks it if the text is still there.
void CheckedEditView::followInner() {
  if (!box_)
    return;
  bool enabled = inner_->isEnabled();
  box_->enable(enabled);
  box_->setChecked(enabled && !inner_->getText().empty());
}

void CheckedEditView::onBoxChanged(IEvent*) {
  ref_ptr<CheckedEditView> keep = this;
  if (box_->isChecked()) {
    // The reload may leave the edit empty when the variable is unset; without this flag
    // onEditChanged would then uncheck the box the user has just checked.
    switching_ = true;
    inner_->setEditable(true);
    // Brings back the variable's value, not the text that was there before the box was unchecked.
    inner_->load();
    inner_->setFocus();
    switching_ = false;
  } else {
    inner_->setText(string());
    inner_->setEditable(false);
  }
  setState(LabelState::Changed);
}

void CheckedEditView::onEditChanged(IEvent*) {
  if (switching_ || !box_)
    return;
  // Only an emptied edit matters here: deleting the "7" of a one-digit text unchecks the box, so
  // the next store writes the default.
  if (!inner_->getText().empty())
    return;
  box_->setChecked(false);
  inner_->setEditable(false);
  setState(LabelState::Changed);
}

void CheckedEditView::onEditChar(IEvent* event) {
  auto* typed = static_cast<EditCharEvent*>(event);
  Edit* edit = inner_->getEdit();
  // Character 8 is backspace, which adds no text and so must not check the box. An edit that is
  // already editable needs no switching.
  if (!typed || !edit || !box_ || typed->wParam == 8 || edit->isEditable())
    return;
  // Made editable before the field acts on the character, so the character goes in.
  edit->setEditable(true);
  box_->setChecked(true);
  setState(LabelState::Changed);
}

void CheckedEditView::setState(LabelState state) {
  if (label_)
    label_->setState(item_, state);
}

// The width 0 passed here and by the two creators below becomes 8 in createWidget.
CheckedEditView* createCheckedIntegerView(string const& name, uint32_t* variable, int base, uint32_t min,
                                          uint32_t max) {
  return new CheckedEditView(name, variable, newIntegerConvertor(base, min, max, 0xFFFFFFFF), 0);
}

CheckedEditView* createCheckedNumberView(string const& name, uint64_t* variable) {
  return new CheckedEditView(name, variable, newU64Convertor(), 0);
}

CheckedEditView* createCheckedAddressView(string const& name, uint32_t* variable, bool allowZero) {
  return new CheckedEditView(name, variable, newIpAddressConvertor(allowZero), 0);
}
