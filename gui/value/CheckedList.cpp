// The checked list: its proxy enumeration, clicks and value.
#include "gui/value/CheckedList.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "gui/control/Control.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/TableEvents.h"

namespace {

// Both subscriptions of a CheckedEnum subscriber; releasing it ends both.
class SubscriptionPair final : public RefCounted {
 public:
  SubscriptionPair(IBase* first, IBase* second) : first_(first), second_(second) {}

 private:
  ref_ptr<IBase> first_;
  ref_ptr<IBase> second_;
};

}  // namespace

FlagLetter* CheckedList::checkLetter() {
  // Kept for the run, as the flag column's marks are.
  static FlagLetter* letter = [] {
    FlagLetter* made = createFlagLetter(0, "checked", 0);
    // A static raw pointer holds no reference of its own, so one is taken by hand and kept.
    made->addRef();
    ref_ptr<FlagIcon> mark = createFlagIcon(programImage(checkImage), checkWidth, "checked");
    bindFlagMark(made, mark);
    return made;
  }();
  return letter;
}

// The source's marks go in first, so the check mark is the last in the vector. After detach only
// the source's marks are left.
void CheckedEnum::getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) {
  EnumProxy::getFlagMarks(entry, marks);
  if (list_ && list_->countsAsChecked(entry->getId()))
    marks.push_back(CheckedList::checkLetter());
}

Color CheckedEnum::getTextColor(BaseObject* entry) {
  if (list_ && !list_->isEnabled())
    return Color::rgb(128, 128, 128);
  return EnumProxy::getTextColor(entry);
}

// The same callback serves both sides: the list reports toggles and new values, the source its own
// changes. After detach the list's half is null and only the source is heard.
IBase* CheckedEnum::subscribe(EnumCallback callback) {
  ref_ptr<IBase> own = list_ ? static_cast<IBase*>(list_->changeCallbacks().connect(callback)) : nullptr;
  ref_ptr<IBase> source = inner_->subscribe(callback);
  return new SubscriptionPair(own, source);
}

// The proxy points back to the list without owning it, which is why the destructor has to detach
// it. Without a table the constructor stops early and window_ stays unset.
CheckedList::CheckedList(IBase* parent, IEnum* entries, bool exclude, int visibleRows) : exclude_(exclude) {
  callbacks_.create();
  auto* parentWindow = parent ? static_cast<IWindow*>(parent->getInterface(iid::window)) : nullptr;
  table_ = createTable(parentWindow);
  if (!table_)
    return;
  clickSubscription_ = subscribe(table_->clickEvent(), makeListener(this, &CheckedList::onClick));
  proxy_ = new CheckedEnum(entries, this);
  table_->addColumn(createFlagsColumn(proxy_), string(), 30, true);
  table_->addColumn(createTextColumn(&BaseObject::nameMember), "Name", 300, true);
  table_->setPreferredWidth(160);
  table_->setPreferredRows(visibleRows);
  table_->setObjects(proxy_);
  window_ = table_->getWindow();
}

CheckedList::~CheckedList() {
  // The table may outlive the list (its window goes later); its proxy must not ask a gone list.
  if (proxy_)
    proxy_->detach();
}

void* CheckedList::getInterface(uint32_t id) {
  return table_ ? table_->getInterface(id) : nullptr;
}

void CheckedList::setEnabled(bool on) {
  enabled_ = on;
  if (window_) {
    window_->enable(on);
    // The text colour is asked for again while painting, so the rows turn grey or back only
    // through a repaint.
    window_->invalidate(false);
  }
}

void CheckedList::setValue(void const* value) {
  ids_ = *static_cast<vector<uint32_t> const*>(value);
  // A reset with no entry tells the table that any mark may have changed. fireChange is left out:
  // only clicks report through it.
  callbacks_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
}

void CheckedList::getValue(void* value) {
  *static_cast<vector<uint32_t>*>(value) = ids_;
}

Point CheckedList::getPreferredSize(int widthHint, int heightHint) {
  return table_ ? table_->getPreferredSize(widthHint, heightHint) : Point{};
}

// With ids 3 and 7, countsAsChecked(3) is true for a plain list and false for an exclude list; for
// 5 it is the other way round.
bool CheckedList::contains(uint32_t id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void CheckedList::onClick(IEvent* event) {
  BaseObject* entry = static_cast<TableEvent*>(event)->object;
  if (!enabled_ || !entry)
    return;
  // Listeners called below may drop the last outside reference to the list or the entry; both must
  // live until fireChange returns.
  ref_ptr<CheckedList> keep = this;
  ref_ptr<BaseObject> hold = entry;
  uint32_t id = entry->getId();
  // The click flips membership in the value, whichever way exclude_ reads it. Ids 3, 7 become 7
  // after a click on 3, and 7, 3 after another: a re-added id goes to the end.
  auto found = std::find(ids_.begin(), ids_.end(), id);
  if (found != ids_.end())
    ids_.erase(found);
  else
    ids_.push_back(id);
  // The value is already updated here, so the table's subscribers and then the control's listeners
  // read the new ids.
  callbacks_.fire(enum_change::changed, entry);
  fireChange();
}

CheckedList* createCheckedList(IBase* parent, IEnum* entries, bool exclude, int visibleRows) {
  return controlOrNull(new CheckedList(parent, entries, exclude, visibleRows));
}
