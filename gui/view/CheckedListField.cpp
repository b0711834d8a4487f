// The checked-list field: its control, with or without the "Edit List" bar.
#include "gui/view/CheckedListField.h"

#include "base/MemberListener.h"
#include "gui/control/Control.h"
#include "gui/value/CheckedList.h"

namespace {

// Builds a form row around a checked list, either bare or below a toolbar whose button opens the
// panel of that list. In both cases createControl answers the list as the value control, while
// rowWidget answers the surrounding pane if there is one. The opener is a single function object
// shared by the fields, made on first use and never deleted. It is read at each press, so it may
// be registered after the fields are made.
CheckedListField::ListOpener& listOpener() {
  static CheckedListField::ListOpener* opener = new CheckedListField::ListOpener;
  return *opener;
}

}  // namespace

CheckedListField::CheckedListField(string const& name, vector<uint32_t>* variable, IEnum* entries,
                                   bool exclude, int visibleRows, Session* session, int listTarget)
    : Field(name, variable),
      entries_(entries),
      exclude_(exclude),
      visibleRows_(visibleRows),
      session_(session),
      listTarget_(listTarget) {}

// The old opener is copied out before the assignment, so a caller can put it back later.
CheckedListField::ListOpener CheckedListField::setListOpener(ListOpener const& opener) {
  ListOpener old = listOpener();
  listOpener() = opener;
  return old;
}

ValueControl* CheckedListField::createControl(IBase* parent) {
  if (listTarget_ == -1)
    return createCheckedList(parent, entries_, exclude_, visibleRows_);
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return nullptr;
  toolbar_ = createToolbar(pane_->getWindow(), false);
  CheckedList* list = createCheckedList(pane_->getWindow(), entries_, exclude_, visibleRows_);
  if (!toolbar_ || !list)
    return list;
  toolbar_->addIconItem(editListId, "Edit List", programImage(editListImage), nullptr);
  itemSubscription_ =
      subscribe(toolbar_->itemEvent(editListId), makeListener(this, &CheckedListField::onEditList));
  pane_->setTop(toolbar_->getWindow());
  pane_->setCenter(list);
  return list;
}

// The row has to be the whole pane, toolbar included, not just the list. Without a list target
// pane_ stays null and the control itself is the row.
IBase* CheckedListField::rowWidget() {
  return pane_ ? static_cast<IBase*>(pane_.get()) : getControl();
}

void CheckedListField::onEditList(IEvent*) {
  // A copy is called, so an opener that registers another one does not replace the function being
  // run. With none registered the press does nothing.
  ListOpener opener = listOpener();
  if (opener)
    opener(session_, listTarget_);
}

CheckedListField* createCheckedListField(string const& name, vector<uint32_t>* variable, IEnum* entries,
                                         int visibleRows, Session* session, int listTarget) {
  return new CheckedListField(name, variable, entries, false, visibleRows, session, listTarget);
}

// With entries 1, 2 and 3 and only 2 unchecked, the variable stands for that state as the single
// id 2.
CheckedListField* createExcludeListField(string const& name, vector<uint32_t>* variable, IEnum* entries,
                                         int visibleRows, Session* session, int listTarget) {
  return new CheckedListField(name, variable, entries, true, visibleRows, session, listTarget);
}
