// The OID row and the node reference row.
#include "client/mib/OidField.h"

#include "base/MemberListener.h"
#include "client/mib/MibNames.h"
#include "common/session/Session.h"
#include "common/snmp/OidConvertor.h"
#include "gui/control/Control.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "runtime/Ostream.h"

// Keeps a form's OID in three places: the caller's variable, the working copy value_ and the text
// on screen. load copies the variable into value_ and shows it; store first lets the edit view
// write its text into value_, then copies that to the variable. The button opens the node chooser,
// whose answer comes back through choose and changes value_ and the text, but not the variable.
// The widgets appear only with createWidget, so the other methods check for them and also work
// before it.
OidField::OidField(string const& caption, Oid* variable, Session* session, bool appendZero)
    : session_(session), appendZero_(appendZero), caption_(caption), variable_(variable) {
  nodes_ = session ? session->getMirror<MibNode>() : nullptr;
  convertor_ = newOidConvertor(nodes_);
}

IBase* OidField::createLabel(IBase* parent) {
  return createViewLabel(parent, caption_ + ":");
}

// The label must have been made first, since the change mark is kept on an item of it. If the pane
// can't be created, text_ stays null and the field goes on without an edit.
IBase* OidField::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  subscriptions_ = createSubscriptionList();
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return nullptr;
  // An edit, not a label: without a MIB to choose from (or with an empty value) a label showed
  // nothing, and the OID could not be given at all.
  text_ = createConvertorEditView(caption_, &value_, convertor_);
  // The edit view was given the address of value_, so its store writes directly into this field.
  if (IBase* edit = text_->createWidget(pane_->getWindow(), label))
    pane_->setCenter(edit);
  toolbar_ = createToolbar(pane_->getWindow(), false);
  if (toolbar_) {
    toolbar_->addIconItem(selectId, "Select Oid", programImage(2014), nullptr);
    pane_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
    subscriptions_->add(toolbar_->itemEvent(selectId), makeListener(this, &OidField::onSelect));
  }
  // Shows a value that was loaded before the widgets existed.
  showValue();
  return pane_;
}

// Before the edit exists there is no text that could be wrong, so the field counts as valid.
bool OidField::isValid() {
  return !text_ || text_->isValid();
}

void OidField::describeError(string& title, string& text, bool focus) {
  if (text_)
    text_->describeError(title, text, focus);
}

void OidField::enable() {
  ++enableCount_;
  if (text_)
    text_->enable();
}

// The count starts at 0 and the field is enabled from 0 up, so calls nest: two disables give -2,
// and it takes two enables to open the chooser again.
void OidField::disable() {
  --enableCount_;
  if (text_)
    text_->disable();
}

// A null variable loads as an empty OID. The label's mark is reset last, so a reload also drops
// the change mark left by a choice.
void OidField::load() {
  value_ = variable_ ? *variable_ : Oid();
  showValue();
  if (label_)
    label_->setState(item_, LabelState::Unchanged);
}

void OidField::store() {
  // The typed text first: it becomes the value when it reads as an OID.
  if (text_)
    text_->store();
  if (variable_)
    *variable_ = value_;
}

// A choice marks the label and typing shows in the edit view, so both have to be asked.
bool OidField::isChanged() {
  return (label_ && label_->isChanged(item_)) || (text_ && text_->isChanged());
}

string OidField::text() const {
  return convertor_ ? convertor_->toString(&value_) : value_.toString();
}

void OidField::showValue() {
  if (text_)
    text_->setText(text());
}

void OidField::onSelect(IEvent*) {
  if (!isEnabled())
    return;
  IWindow* parent = pane_ ? static_cast<IWindow*>(pane_->getWindow()) : nullptr;
  // The listener holds a counted reference, so the field stays alive while the popup is open even
  // if its form goes away. The circle of field, chooser and listener ends when the chooser clears
  // its listener on destruction.
  ref_ptr<OidField> self = this;
  chooser_ = selectOid(parent, session_, [self](MibNode* node) { self->choose(node); });
}

void OidField::choose(MibNode* node) {
  vector<uint32_t> numbers;
  // The numbers are collected in a local vector, so a broken chain leaves value_ untouched.
  if (!node || !nodes_ || !mibNodeOid(nodes_, node, appendZero_, numbers))
    return;
  value_ = Oid(numbers);
  cout << "selected: " << value_.toString() << endl;
  showValue();
  if (label_)
    label_->setState(item_, LabelState::Changed);
}

OidField* createOidField(string const& caption, Oid* variable, Session* session, bool appendZero) {
  return new OidField(caption, variable, session, appendZero);
}

IView* createMibNodeField(string const& caption, uint32_t* variable, Session* session) {
  AMirror* nodes = session ? session->getMirror<MibNode>() : nullptr;
  // Without a node mirror the combo still works, on an empty enumeration.
  return createEnumComboView(caption, variable, nodes ? static_cast<IEnum*>(nodes) : emptyEnum(), true);
}
