// CheckedList: the control of checked-list fields: a table of an enumeration's entries with a
// check mark in front of each checked entry; a click on a row checks or unchecks it. The value
// is the vector of entry ids the field stores: the checked entries, or for an exclude list the
// unchecked ones (every entry not listed counts as checked). Ids of entries the enumeration does
// not hold stay in the value as they are.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Subscription.h"
#include "common/object/EnumCombinators.h"
#include "gui/draw/FlagMarks.h"
#include "gui/table/Table.h"
#include "gui/value/ValueControl.h"
#include "runtime/Vector.h"

class CheckedList;

// The table's view of the source enumeration: the check mark and the grey text of a disabled
// list added, every other answer the source's.
class CheckedEnum final : public EnumProxy {
 public:
  CheckedEnum(IEnum* source, CheckedList* list) : EnumProxy(source), list_(list) {}

  // The source's marks, and the check mark when the entry counts as checked.
  void getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) override;
  // Grey while the list is disabled.
  Color getTextColor(BaseObject* entry) override;
  // Connected both to the list's change callbacks and to the source; one holder ends both.
  IBase* subscribe(EnumCallback callback) override;
  // The list is going: answers become the source's alone.
  void detach() { list_ = nullptr; }

  using EnumProxy::getFlagMarks;
  using EnumProxy::getTextColor;

 private:
  CheckedList* list_;
};

class CheckedList final : public ValueControl {
 public:
  static constexpr uint32_t checkImage = 307;
  static constexpr int checkWidth = 12;

  CheckedList(IBase* parent, IEnum* entries, bool exclude, int visibleRows);

  // 1 the table's window, 5 the table.
  void* getInterface(uint32_t id) override;
  // The value is a vector<uint32_t> of entry ids.
  void setEnabled(bool on) override;
  void setValue(void const* value) override;
  void getValue(void* value) override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  // Whether the id is in the value.
  bool contains(uint32_t id) const;
  // Whether the entry shows the check mark.
  bool countsAsChecked(uint32_t id) const { return contains(id) != exclude_; }
  bool isEnabled() const { return enabled_; }
  // The table's click: the entry's id removed from the value (its first occurrence) or
  // appended.
  void onClick(IEvent* event);

  Table* getTable() const { return table_; }
  Callbacks<void(unsigned, BaseObject*)>& changeCallbacks() { return callbacks_; }
  vector<uint32_t> const& ids() const { return ids_; }

  // The mark letter checked entries carry; markOf draws it as the check image.
  static FlagLetter* checkLetter();

 private:
  ~CheckedList() override;

  vector<uint32_t> ids_;
  bool exclude_;
  bool enabled_ = true;
  ref_ptr<Table> table_;
  ref_ptr<CheckedEnum> proxy_;
  ref_ptr<Subscription> clickSubscription_;
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

[[nodiscard]] CheckedList* createCheckedList(IBase* parent, IEnum* entries, bool exclude, int visibleRows);
