// SortedEnum: the entries of a displayed enumeration (device types, groups), each named with the
// number of source objects (a table's rows) that refer to it: "<name> -- <count>", drawn grey
// while no object refers to it. It follows both enumerations, tells its own subscribers what
// changed, and makes the object filter of a chosen entry for the table's filter combo boxes.
// Counting is linear in the source: a member-equals matcher finds each object's entry by one
// lookup. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Color.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/EnumCombinators.h"
#include "gui/enum/IdTable.h"
#include "gui/enum/ValueMatcher.h"

class SortedEnum final : public EnumProxy {
 public:
  static constexpr Color unusedColor = Color::rgb(200, 200, 200);

  // Subscribes to the displayed enumeration and to the source (which may be null), counts the
  // source and selects no entry (-1).
  SortedEnum(IEnum* source, IEnum* displayed, IValueMatcher* filterMatcher, IValueMatcher* countMatcher);

  // The displayed name, followed by " -- <count>" while the count is not 0.
  string entryName(BaseObject* entry) override;
  // Grey while no source object refers to the entry, else the displayed enumeration's colour.
  Color getTextColor(BaseObject* entry) override;
  // To this enumeration's own subscribers; null for an empty callback.
  IBase* subscribe(EnumCallback callback) override;

  // Both matchers look through the object of `objects` whose id the u32 member holds (an
  // interface counts for the group of its device). The flag changes nothing. The counts and the
  // selection's filters are made again with the new matchers. The matchers read the source's
  // objects as the class whose member they were made for: a source whose objects are of another
  // class (the interfaces) is set after the indirection, never counted before it.
  void addIndirection(MemberAccess member, IEnum* objects, bool flag);
  // Follows and counts another source (null: none).
  void setSource(IEnum* source);
  // Makes the selection's filters for the entry id (filter matcher's first, then count matcher's).
  void select(uint32_t value);
  // The filter matcher's filter of the selection; not counted for the caller.
  IObjectFilter* getFilter() const { return filter_.get(); }
  // The count matcher's filter of the selection; not counted for the caller.
  IObjectFilter* getCountFilter() const { return countFilter_.get(); }

  // The number of source objects that refer to the entry.
  uint32_t countOf(uint32_t entryId);
  // The entry the object was counted under (BaseObject::noId for none), or null when the object
  // is not counted.
  uint32_t const* referenceOf(uint32_t objectId) { return references_.find(objectId); }
  IEnum* source() const { return source_.get(); }

 private:
  ~SortedEnum() override;

  void recompute();
  // False when the object already referred to the entry.
  bool addReference(uint32_t objectId, uint32_t entryId);
  void removeReference(uint32_t objectId);
  // Tells the subscribers that the entry's count changed, when the entry is displayed.
  void fireChanged(uint32_t entryId);
  void onSourceChange(unsigned kind, BaseObject* object);
  void onDisplayedChange(unsigned kind, BaseObject* entry);

  ref_ptr<IBase> displayedSubscription_;
  ref_ptr<IEnum> source_;
  ref_ptr<IBase> sourceSubscription_;
  ref_ptr<IValueMatcher> countMatcher_;
  ref_ptr<IValueMatcher> filterMatcher_;
  ref_ptr<IObjectFilter> filter_;
  ref_ptr<IObjectFilter> countFilter_;
  uint32_t selected_ = BaseObject::noId;
  // Source object id -> the entry it refers to (noId for none).
  IdTable references_;
  // Entry id -> the number of objects referring to it; entries without references are absent.
  IdTable counts_;
  Callbacks<void(unsigned, BaseObject*)> subscribers_;
};

// Both matchers member-contains (memberIsList) or member-equals over the source's member.
[[nodiscard]] SortedEnum* createSortedEnum(IEnum* source, MemberAccess member, IEnum* displayed,
                                           bool memberIsList);
[[nodiscard]] SortedEnum* createSortedEnumWithMatchers(IEnum* source, IEnum* displayed,
                                                       IValueMatcher* filterMatcher,
                                                       IValueMatcher* countMatcher);
