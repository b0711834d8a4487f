// The combo view: checking the text as it changes, and the idle-time recheck.
#include "gui/view/ComboView.h"

#include "base/MemberListener.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/object/TextConvertors.h"

// Edits a variable through an editable combo box, with the convertor turning text into the value
// and back. Both combo events run onChanged, which checks the trimmed text, sets the label state
// and error_ and fires change_; the variable is written only by store. lastText_ holds the text
// last seen by onChanged or load, and recheck compares with it to find text that arrived after its
// event. createWidget comes before load and store, which do nothing without a combo.
ComboView::ComboView(string const& name, void* variable, IConvertor* convertor, IEnum* suggestions,
                     bool sorted, bool numeric)
    : name_(name),
      variable_(variable),
      convertor_(convertor),
      suggestions_(suggestions ? suggestions : emptyEnum()),
      sorted_(sorted),
      numeric_(numeric),
      change_(new Dependee) {}

void* ComboView::getInterface(uint32_t id) {
  return id == IChoiceView::id ? static_cast<IChoiceView*>(this) : nullptr;
}

void ComboView::describeError(string& title, string& text, bool focus) {
  if (focus && combo_ && combo_->getWindow())
    combo_->getWindow()->setFocus();
  conversionError(name_, convertor_, title, text);
}

IBase* ComboView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* ComboView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  combo_ = createComboBox(parent, suggestions_, true, sorted_, nullptr, -1, -1);
  if (!combo_)
    return nullptr;
  EventListener* listener = makeListener(this, &ComboView::onChanged);
  selectionSubscription_ = subscribe(combo_->selectionEvent(), listener);
  editSubscription_ = subscribe(combo_->editChangeEvent(), listener);
  return combo_;
}

void ComboView::onChanged(IEvent*) {
  if (loading_ || !combo_)
    return;
  ref_ptr<ComboView> keep = this;
  string text = combo_->getTrimmedText();
  // A selection is announced before the combo's text has changed: look again once the loop is
  // idle. A pending recheck is replaced.
  if (text == lastText_)
    recheck_ = new Timer(0, [this] { recheck(); });
  lastText_ = text;
  setState(convertor_->isValid(text) ? LabelState::Changed : LabelState::ChangedInvalid);
  // Fired for a refused text too, so a listener that needs a good value has to ask isValid.
  change_->fire(nullptr);
}

// Picking "20" over "10" may be announced while the combo still shows "10": the text equals
// lastText_, so onChanged queues this call. It then finds "20", sets the state for it and fires
// again. If the text is still "10", nothing happens.
void ComboView::recheck() {
  // The timer has been unlinked; it stays referenced until replaced or the view goes.
  if (!combo_)
    return;
  ref_ptr<ComboView> keep = this;
  string text = combo_->getTrimmedText();
  if (text == lastText_)
    return;
  setState(convertor_->isValid(text) ? LabelState::Changed : LabelState::ChangedInvalid);
  change_->fire(nullptr);
}

void ComboView::load() {
  if (!combo_)
    return;
  ref_ptr<ComboView> keep = this;
  loading_ = true;
  // Recorded here because onChanged, which otherwise keeps lastText_, returns at once while
  // loading_ is set.
  lastText_ = convertor_->toString(variable_);
  combo_->setText(lastText_);
  int start = 0;
  int end = 0;
  combo_->getEditSelection(&start, &end);
  combo_->setEditSelection(start, end);
  // The convertor can refuse even a loaded value; isValid then answers false before the user has
  // typed anything.
  setState(convertor_->isValid(combo_->getTrimmedText()) ? LabelState::Unchanged : LabelState::Invalid);
  loading_ = false;
  change_->fire(nullptr);
}

void ComboView::store() {
  if (!combo_)
    return;
  string text = combo_->getTrimmedText();
  // The refused text stays in the combo and the label keeps its state, so the error remains
  // visible.
  if (!convertor_->isValid(text))
    return;
  convertor_->fromString(variable_, text);
  setState(LabelState::Unchanged);
}

void ComboView::enable() {
  // The label is told of each call, ahead of the view's own count, because the early return below
  // would skip it.
  if (label_)
    label_->enable();
  if (!enableCount(enableCount_))
    return;
  ref_ptr<ComboView> keep = this;
  if (combo_)
    combo_->enable(true);
  // Enabling is announced by the same event as a change of the text, though the text is the same.
  change_->fire(nullptr);
}

void ComboView::disable() {
  if (label_)
    label_->disable();
  if (!disableCount(enableCount_))
    return;
  ref_ptr<ComboView> keep = this;
  if (combo_)
    combo_->enable(false);
  change_->fire(nullptr);
}

// Reads the combo, not the variable, so an edit counts before it is stored: with 5 stored and 7
// typed, a numeric view answers 7.
uint32_t ComboView::getValue() {
  uint32_t value = 0;
  if (numeric_ && combo_)
    convertor_->fromString(&value, combo_->getTrimmedText());
  return value;
}

void ComboView::setState(LabelState state) {
  // Kept apart from the label, so isValid also works for a view without one, whereas isChanged
  // then answers false.
  error_ = state == LabelState::ChangedInvalid || state == LabelState::Invalid;
  if (label_)
    label_->setState(item_, state);
}

ComboView* createTextComboView(string const& name, string* variable, IEnum* suggestions) {
  return new ComboView(name, variable, newTextConvertor(0, 0xFFFFFFFF), suggestions, false, false);
}

ComboView* createMacComboView(string const& name, void* variable, IEnum* suggestions) {
  return new ComboView(name, variable, newMacAddressConvertor(), suggestions, false, false);
}

// The enumeration serves twice, in the convertor and as the combo's suggestions. Of the creators
// here only this one passes `numeric` as true.
ComboView* createEnumNumberComboView(string const& name, uint32_t* variable, IEnum* enumeration, int base,
                                     uint32_t min, uint32_t max, bool sorted) {
  return new ComboView(name, variable, newEnumNumberConvertor(enumeration, base, min, max), enumeration,
                       sorted, true);
}

// The variable's type is not known here, so `numeric` is false and getValue answers 0 even over a
// u32.
ComboView* createComboView(string const& name, void* variable, IConvertor* convertor, IEnum* suggestions) {
  return new ComboView(name, variable, convertor, suggestions, false, false);
}
