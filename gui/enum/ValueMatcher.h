// Value matchers: whether an object refers to a given entry id through one of its fields, the
// object filter that keeps the objects referring to it, and which entry of an enumeration an
// object refers to. SortedEnum counts with one and filters with another. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/IEnum.h"

class IValueMatcher : public IBase {
 public:
  // The object filter keeping the objects that refer to the value (counted for the caller).
  virtual IObjectFilter* filterFor(uint32_t value) = 0;
  virtual bool matchesValue(BaseObject* object, uint32_t value) = 0;
  // The id of the first entry of `displayed`, in its own order, that the object refers to, or
  // BaseObject::noId when it refers to none.
  virtual uint32_t entryOf(BaseObject* object, IEnum* displayed) = 0;
  // For a matcher whose object refers to at most the entry with the id of one of its values: that
  // value (the entry is displayed->find(value) when there is one). A recount then looks each
  // value up once instead of once per object. False for the other kinds.
  virtual bool directValue(BaseObject* object, uint32_t* value) { return false; }
};

class ValueMatcher : public RefCountedAs<IValueMatcher> {
 public:
  // Walks the displayed entries and asks matchesValue of each.
  uint32_t entryOf(BaseObject* object, IEnum* displayed) override;

 protected:
  ~ValueMatcher() override = default;
};

// The u32 member equals the value. An object refers to at most the one entry whose id is its
// member, so finding its entry is one lookup instead of a walk over the entries.
[[nodiscard]] ValueMatcher* newMemberEqualsMatcher(MemberAccess member);
// The vector<uint32_t> member holds the value.
[[nodiscard]] ValueMatcher* newMemberContainsMatcher(MemberAccess member);
// The object of `objects` whose id the u32 member holds exists and matches the inner matcher.
[[nodiscard]] ValueMatcher* newIndirectMatcher(MemberAccess member, IEnum* objects, IValueMatcher* inner);
