// The enumeration combo view: selecting the stored id, following the enumeration, and storing
// only what the user chose.
#include "gui/view/EnumComboView.h"

#include "base/MemberListener.h"
#include "common/convert/EnumConvertors.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"
#include "platform/WinControls.h"

EnumComboView::EnumComboView(string const& name, uint32_t* variable, IEnum* enumeration, bool sorted)
    : name_(name),
      variable_(variable),
      enum_(enumeration ? enumeration : emptyEnum()),
      sorted_(sorted),
      change_(new Dependee) {
  enumSubscription_ =
      enum_->subscribe([this](unsigned kind, BaseObject* entry) { onEnumChanged(kind, entry); });
}

void* EnumComboView::getInterface(uint32_t id) {
  return id == IChoiceView::id ? static_cast<IChoiceView*>(this) : nullptr;
}

IBase* EnumComboView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* EnumComboView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  combo_ = createComboBox(parent, enum_, false, sorted_, nullptr, -1, -1);
  if (!combo_)
    return nullptr;
  // No row is chosen for the user: a value not among the entries shows as unknown, and one
  // whose entry goes stays what it was. The combo's own choice of a first row, when the entries
  // were reset under such a value, counted as the user's and was stored (a link's device became
  // the first device of the list as its map's elements arrived).
  combo_->setAutoSelect(false);
  EventListener* listener = makeListener(this, &EnumComboView::onChanged);
  selectionSubscription_ = subscribe(combo_->selectionEvent(), listener);
  editSubscription_ = subscribe(combo_->editChangeEvent(), listener);
  return combo_;
}

void EnumComboView::select() {
  if (!combo_)
    return;
  combo_->setSelectedId(*variable_);
  uint32_t id = 0;
  // A stored value that is not among the entries shows as unknown. The first entry shown in its
  // place read as the object's value (a notification of a type the client does not know showed
  // "email" and a form without fields), and the row was marked changed though nobody touched it.
  if (!combo_->getSelectedId(&id) || id != *variable_)
    combo_->clearSelection();
}

uint32_t EnumComboView::getValue() {
  if (!combo_)
    return 0;
  uint32_t id = 0;
  if (combo_->getSelectedId(&id))
    return id;
  id = 0;
  ref_ptr<IConvertor> names = newSelectionConvertor(enum_);
  names->fromString(&id, combo_->getTrimmedText());
  return id;
}

void EnumComboView::load() {
  // A reload never disturbs a user who is choosing.
  if (!combo_ || combo_->isDroppedDown())
    return;
  ref_ptr<EnumComboView> keep = this;
  loading_ = true;
  select();
  if (Window* window = combo_->getWindow()) {
    WindowEvent event(window, WM_COMMAND, CBN_SELCHANGE);
    getWindowEvents()->fire(window, WM_COMMAND, CBN_SELCHANGE, &event);
  }
  uint32_t shown = 0;
  missing_ = !combo_->getSelectedId(&shown) || shown != *variable_;
  setState(LabelState::Unchanged);
  loading_ = false;
  change_->fire(nullptr);
}

void EnumComboView::store() {
  if (!combo_)
    return;
  uint32_t id = 0;
  if (!missing_ && combo_->getSelectedId(&id))
    *variable_ = id;
  setState(LabelState::Unchanged);
}

void EnumComboView::refresh() {
  if (!isChanged() || missing_)
    load();
}

void EnumComboView::onChanged(IEvent*) {
  if (loading_ || !combo_)
    return;
  if (!isChanged() && getValue() == *variable_)
    return;
  ref_ptr<EnumComboView> keep = this;
  // Once changed the row stays changed, even when the user picks the stored entry again.
  setState(LabelState::Changed);
  missing_ = false;
  change_->fire(nullptr);
}

void EnumComboView::onEnumChanged(unsigned, BaseObject*) {
  if (!missing_ || (reload_ && reload_->queued()) || !enum_->find(*variable_))
    return;
  // After the change has reached every listener (the combo's own rows among them).
  reload_ = new Timer(0, [this] {
    ref_ptr<EnumComboView> keep = this;
    if (missing_)
      load();
  });
}

void EnumComboView::enable() {
  if (label_)
    label_->enable();
  if (!enableCount(enableCount_))
    return;
  ref_ptr<EnumComboView> keep = this;
  if (combo_)
    combo_->enable(true);
  change_->fire(nullptr);
}

void EnumComboView::disable() {
  if (label_)
    label_->disable();
  if (!disableCount(enableCount_))
    return;
  ref_ptr<EnumComboView> keep = this;
  if (combo_)
    combo_->enable(false);
  change_->fire(nullptr);
}

void EnumComboView::setState(LabelState state) {
  if (label_)
    label_->setState(item_, state);
}

EnumComboView* createEnumComboView(string const& name, uint32_t* variable, IEnum* enumeration, bool sorted) {
  return new EnumComboView(name, variable, enumeration, sorted);
}

EnumComboView* createSortedEnumComboView(string const& name, uint32_t* variable, IEnum* enumeration) {
  return new EnumComboView(name, variable, enumeration, true);
}
