// FilteredEnum: the live subset of an enumeration that an object filter selects. It keeps the ids
// of the matching source objects and turns each source change into the change the subset sees
// (an object that starts matching is added, one that stops matching is removed). The ids are
// collected when first needed (a subscription, a find, the count): a whole walk through next
// that no change interrupts collects them on the way, so that a table that walks the subset and
// then subscribes looks at the source once.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/EnumCombinators.h"
#include "runtime/Set.h"
#include "runtime/Vector.h"

class FilteredEnum final : public EnumProxy {
 public:
  // Holds the source and the filter and subscribes to the source.
  FilteredEnum(IEnum* source, IObjectFilter* filter);

  // The first source object after entry (or from the start for null) that matches now.
  BaseObject* next(BaseObject* entry) override;
  // The source's object when its id is in the subset.
  BaseObject* find(uint32_t id) override;
  IBase* subscribe(EnumCallback callback) override;

  IObjectFilter* filter() const { return filter_.get(); }
  // How many source objects are in the subset.
  uint32_t count();

  using EnumProxy::getFlagMarks;
  using EnumProxy::getIcon;
  using EnumProxy::getSecondIcon;
  using EnumProxy::getTextColor;
  using EnumProxy::isChecked;
  using EnumProxy::isEnabled;

 protected:
  ~FilteredEnum() override;

 private:
  void rebuild();
  // Collects the ids unless they are held already.
  void ensureIds();
  void onSourceChange(unsigned kind, BaseObject* object);

  ref_ptr<IObjectFilter> filter_;
  set<uint32_t> ids_;
  // Whether ids_ holds the subset; until then no one has subscribed and changes are not followed.
  bool idsHeld_ = false;
  // A walk from the start, while it goes on uninterrupted: the entry it was last given and the
  // ids it was given so far.
  bool walking_ = false;
  BaseObject* walkedLast_ = nullptr;
  vector<uint32_t> walked_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
  ref_ptr<IBase> subscription_;
};

// The source itself for a null filter, else a new FilteredEnum over it (count 0).
IEnum* filterEnum(IEnum* source, IObjectFilter* filter);
