// The edit view: loading, storing and checking the text as the user types, and the address
// field's variant.
#include "gui/view/EditView.h"

#include "base/MemberListener.h"
#include "gui/control/AddressEdit.h"
#include "gui/window/Window.h"

namespace {

// Characters, not bytes: a one-character correction selects the whole character.
unsigned characterCount(string const& text) {
  unsigned count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++count;
  }
  return count;
}

}  // namespace

EditView::EditView(string const& name, void* variable, IConvertor* convertor, int width, int lines,
                   char passwordChar, bool noWantReturn, Font* font)
    : name_(name),
      variable_(variable),
      convertor_(convertor),
      width_(width),
      lines_(lines),
      passwordChar_(passwordChar),
      noWantReturn_(noWantReturn),
      font_(font) {}

void* EditView::getInterface(uint32_t id) {
  if (id == IEdit::id && edit_)
    return static_cast<IEdit*>(edit_.get());
  return nullptr;
}

void EditView::describeError(string& title, string& text, bool focus) {
  if (focus)
    setFocus();
  conversionError(name_, convertor_, title, text);
}

IBase* EditView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* EditView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  edit_ = createEdit(parent, lines_ > 1);
  if (!edit_)
    return nullptr;
  if (width_ != 0)
    edit_->setWidth(width_);
  edit_->setLines(lines_);
  if (passwordChar_ != 0)
    edit_->setPasswordChar(char16_t(static_cast<unsigned char>(passwordChar_)));
  changeSubscription_ = subscribe(edit_->changeEvent(), makeListener(this, &EditView::onTextChanged));
  return edit_;
}

Edit* EditView::createEdit(IBase* parent, bool multiline) {
  return ::createEdit(parent, multiline, noWantReturn_, false, true, font_);
}

void EditView::load() {
  if (!edit_)
    return;
  // A disabled edit still shows the new value; it is disabled again afterwards.
  bool disabled = !edit_->isEnabled();
  if (disabled)
    edit_->enable(true);
  loading_ = true;
  edit_->setText(convertor_->toString(variable_));
  loading_ = false;
  setState(convertor_->isValid(edit_->getTrimmedText()) ? LabelState::Unchanged : LabelState::Invalid);
  if (disabled)
    edit_->enable(false);
}

void EditView::store() {
  if (!edit_)
    return;
  string text = edit_->getTrimmedText();
  if (!convertor_->isValid(text))
    return;
  convertor_->fromString(variable_, text);
  setState(LabelState::Unchanged);
}

bool EditView::isChanged() {
  return label_ && label_->isChanged(item_);
}

void EditView::enable() {
  if (label_)
    label_->enable();
  if (enableCount(enableCount_) && edit_)
    edit_->enable(true);
}

void EditView::disable() {
  if (label_)
    label_->disable();
  if (disableCount(enableCount_) && edit_)
    edit_->enable(false);
}

void EditView::setEditable(bool on) {
  if (!edit_)
    return;
  edit_->setEditable(on);
  if (!on && label_)
    setState(LabelState::Unchanged);
}

void EditView::setText(string const& text) {
  if (!edit_)
    return;
  loading_ = true;
  edit_->setText(text);
  loading_ = false;
  if (label_)
    setState(LabelState::Unchanged);
}

string EditView::getText() const {
  return edit_ ? edit_->getText() : string();
}

void EditView::setFocus() {
  if (edit_ && edit_->getWindow())
    edit_->getWindow()->setFocus();
}

void EditView::onTextChanged(IEvent*) {
  if (loading_ || !isEnabled() || !edit_)
    return;
  string text = edit_->getTrimmedText();
  if (convertor_->isValid(text)) {
    setState(LabelState::Changed);
    return;
  }
  // An emptied field is left empty: correcting it to a minimum would put back a value the user
  // just deleted, and a checked edit view could then never be emptied to unset its value.
  if (text.empty() || !convertor_->normalize(text)) {
    setState(LabelState::ChangedInvalid);
    return;
  }
  // The corrected text replaces the typed one, keeping the caret; it is not checked again (the
  // notification of the replacement is ignored). A one-character text is selected, so that the
  // next key replaces it.
  loading_ = true;
  edit_->setText(text);
  if (characterCount(text) == 1)
    edit_->setSelection(0, 1);
  loading_ = false;
  setState(LabelState::Changed);
}

void EditView::setState(LabelState state) {
  error_ = state == LabelState::ChangedInvalid || state == LabelState::Invalid;
  if (label_)
    label_->setState(item_, state);
}

Edit* AddressEditView::createEdit(IBase* parent, bool) {
  return createAddressEdit(parent);
}
