// ObjectRefField: the choice in its row, "Edit" and "Edit List".
#include "client/field/ObjectRefField.h"

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/field/FieldImages.h"
#include "client/object/Opener.h"
#include "client/panel/PanelWindow.h"
#include "common/mirror/AMirror.h"
#include "common/object/IEnum.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/InfoViews.h"
#include "gui/view/ViewLabel.h"

namespace {

// Edits an object id through a working copy. The load and refresh paths fill copy_ from the
// caller's variable, the inner combo or read-only view works on copy_, and store() has that view
// write its choice there before the value goes out to the variable. createWidget() makes the inner
// view and the toolbar; until then the other methods skip whatever does not exist yet. The state
// of "Edit" is worked out again after each load, refresh and change of the choice.
constexpr uint32_t editImage = 2018;
constexpr uint32_t editListImage = 2014;
constexpr int buttonExtent = 21;

}  // namespace

ObjectRefField::ObjectRefField(string const& name, uint32_t* variable, Session* session, IEnum* objects,
                               IEnum* choices, bool readOnly)
    : session_(session),
      objects_(objects),
      choices_(choices),
      name_(name),
      variable_(variable),
      readOnly_(readOnly) {}

void* ObjectRefField::getInterface(uint32_t id) {
  if (id == IChoiceView::id)
    return choice_;
  return nullptr;
}

IBase* ObjectRefField::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* ObjectRefField::createWidget(IBase* parent, IBase* label) {
  border_ = createBorderPane(parent, 0, 0);
  if (!border_)
    return nullptr;
  row_ = createFlowPane(border_, 0);
  border_->setCenter(row_);
  subscriptions_ = createSubscriptionList();
  inner_ = readOnly_ ? static_cast<IView*>(createEnumInfoView(name_, &copy_, choices_))
                     : static_cast<IView*>(createEnumComboView(name_, &copy_, choices_, true));
  if (IBase* widget = inner_->createWidget(row_, label)) {
    if (IWindow* window = windowOf(widget))
      row_->add(window);
  }
  // choice_ is a plain pointer, not a counted one, and relies on inner_ being held for as long as
  // the field lives.
  choice_ = choiceViewOf(inner_);
  toolbar_ = createToolbar(border_, false);
  if (toolbar_) {
    toolbar_->setMargins(2, 0, 0, 0);
    toolbar_->addIconItem(editItem, "Edit", fieldIcon(editImage), nullptr);
    toolbar_->setItemExtent(editItem, buttonExtent);
    toolbar_->addIconItem(editListItem, "Edit List", fieldIcon(editListImage), nullptr);
    toolbar_->setItemExtent(editListItem, buttonExtent);
    subscriptions_->add(toolbar_->itemEvent(editItem), makeListener(this, &ObjectRefField::onEdit));
    subscriptions_->add(toolbar_->itemEvent(editListItem), makeListener(this, &ObjectRefField::onEditList));
    border_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
  }
  if (choice_)
    subscriptions_->add(choice_->changeEvent(), makeListener(this, &ObjectRefField::updateEdit));
  // Before the first load() copy_ is still 0, so the button starts out by whether an object with
  // id 0 can be found; load() then decides again.
  updateEditFor(copy_);
  return static_cast<IBase*>(static_cast<Pane*>(border_.get()));
}

void ObjectRefField::updateEdit(IEvent*) {
  // copy_ lags behind the screen until the inner view stores, so a live choice is asked directly;
  // copy_ serves only where there is no choice.
  updateEditFor(choice_ ? choice_->getValue() : copy_);
}

void ObjectRefField::updateEditFor(uint32_t id) {
  if (toolbar_)
    toolbar_->setItemEnabled(editItem, objects_ && objects_->find(id));
}

uint32_t ObjectRefField::listId() const {
  if (!objects_)
    return BaseObject::noId;
  if (objects_->getId() != BaseObject::noId)
    return objects_->getId();
  auto* mirror = dynamic_cast<AMirror*>(objects_.get());
  // Only a path of exactly two parts gives a list id, its second part: a path of 7 and 30 yields
  // 30. With one or three parts the result is noId, and onEditList() then opens nothing.
  if (mirror && mirror->path().size() == 2)
    return mirror->path()[1];
  return BaseObject::noId;
}

void ObjectRefField::onEdit(IEvent*) {
  // Brings the choice on the screen into copy_ so that the object opened is the one shown. The
  // caller's variable stays as it was until store().
  if (inner_)
    inner_->store();
  Opener* opener = findOpener(session_);
  if (!opener || !objects_)
    return;
  IBase* parent = static_cast<Pane*>(border_.get());
  // A mirror is handed the bare id without a lookup here. Any other enumeration must find the
  // object first, and an id it does not hold opens nothing.
  if (auto* mirror = dynamic_cast<AMirror*>(objects_.get()))
    opener->openId(mirror, copy_, parent);
  else if (BaseObject* object = objects_->find(copy_))
    opener->openObject(objects_, object, parent);
}

void ObjectRefField::onEditList(IEvent*) {
  uint32_t id = listId();
  if (id != BaseObject::noId)
    openPanelWindow(session_, id);
}

void ObjectRefField::load() {
  // copy_ has to be set before the inner view loads, because that view reads its value from there.
  copy_ = *variable_;
  if (inner_)
    inner_->load();
  // The loaded id, not the combo's: over an id it does not hold the combo shows its first entry.
  updateEditFor(copy_);
}

void ObjectRefField::store() {
  if (inner_)
    inner_->store();
  *variable_ = copy_;
}

void ObjectRefField::refresh() {
  copy_ = *variable_;
  if (inner_)
    inner_->refresh();
  // Unlike load(), this follows the choice as it stands after the inner view has refreshed, not
  // the id just read.
  updateEdit(nullptr);
}

ObjectRefField* createObjectRefField(string const& name, uint32_t* variable, Session* session, IEnum* objects,
                                     IEnum* choices) {
  return new ObjectRefField(name, variable, session, objects, choices, false);
}

ObjectRefField* createObjectRefInfoField(string const& name, uint32_t* variable, Session* session,
                                         IEnum* objects, IEnum* choices) {
  return new ObjectRefField(name, variable, session, objects, choices, true);
}
