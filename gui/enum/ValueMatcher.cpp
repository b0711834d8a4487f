// The three value matchers: member equals, member contains, and through a looked-up object.
#include "gui/enum/ValueMatcher.h"

#include "runtime/Vector.h"

// Finds the entry an object refers to by reading the object's field through a member accessor. The
// base walk asks the virtual matchesValue about one entry after another, while the equals matcher
// replaces the walk with a single lookup. The indirect matcher wraps another matcher and hands it
// the object it looked up, so wrappers can be nested.
uint32_t ValueMatcher::entryOf(BaseObject* object, IEnum* displayed) {
  for (BaseObject* entry = displayed->next(nullptr); entry; entry = displayed->next(entry)) {
    if (matchesValue(object, entry->getId()))
      return entry->getId();
  }
  return BaseObject::noId;
}

namespace value_matchers {

uint32_t u32Of(MemberAccess member, BaseObject* object) {
  // The cast is unchecked: the accessor must yield a u32 inside an object of the class it was made
  // for.
  return *static_cast<uint32_t const*>(member(object));
}

class MemberEquals final : public ValueMatcher {
 public:
  explicit MemberEquals(MemberAccess member) : member_(member) {}
  IObjectFilter* filterFor(uint32_t value) override { return filterEquals(member_, value); }
  bool matchesValue(BaseObject* object, uint32_t value) override { return u32Of(member_, object) == value; }
  uint32_t entryOf(BaseObject* object, IEnum* displayed) override {
    uint32_t value = u32Of(member_, object);
    // A value that no displayed entry has becomes noId: an object holding 7 while entry 7 is
    // absent counts under noId, not under 7.
    return displayed->find(value) ? value : BaseObject::noId;
  }
  bool directValue(BaseObject* object, uint32_t* value) override {
    *value = u32Of(member_, object);
    // Lets a recount cache by value: ten objects holding 7 cost one find(7).
    return true;
  }

 private:
  MemberAccess member_;
};

class MemberContains final : public ValueMatcher {
 public:
  explicit MemberContains(MemberAccess member) : member_(member) {}
  IObjectFilter* filterFor(uint32_t value) override { return filterContains(member_, value); }
  bool matchesValue(BaseObject* object, uint32_t value) override {
    auto const& ids = *static_cast<vector<uint32_t> const*>(member_(object));
    for (uint32_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == value)
        return true;
    }
    return false;
  }
  uint32_t entryOf(BaseObject* object, IEnum* displayed) override {
    // Without ids nothing can match: the walk over the entries is skipped.
    if (static_cast<vector<uint32_t> const*>(member_(object))->empty())
      return BaseObject::noId;
    // The displayed order decides, not the order of the ids: ids 5, 2 against entries shown as 2,
    // 5 give 2.
    return ValueMatcher::entryOf(object, displayed);
  }

 private:
  MemberAccess member_;
};

// Matches in two steps: if the member holds 4 and object 4 has 9 in the inner matcher's field, the
// outer object matches 9. It keeps the default directValue, so a recount calls entryOf for each
// object.
class Indirect final : public ValueMatcher {
 public:
  Indirect(MemberAccess member, IEnum* objects, IValueMatcher* inner)
      : member_(member), objects_(objects), inner_(inner) {}
  IObjectFilter* filterFor(uint32_t value) override {
    ref_ptr<IObjectFilter> inner = inner_->filterFor(value);
    return filterRef(member_, objects_.get(), inner.get());
  }
  bool matchesValue(BaseObject* object, uint32_t value) override {
    BaseObject* found = objects_->find(u32Of(member_, object));
    // An id that finds no object matches nothing, and the inner matcher is never handed null.
    return found && inner_->matchesValue(found, value);
  }
  uint32_t entryOf(BaseObject* object, IEnum* displayed) override {
    BaseObject* found = objects_->find(u32Of(member_, object));
    return found ? inner_->entryOf(found, displayed) : BaseObject::noId;
  }

 private:
  MemberAccess member_;
  ref_ptr<IEnum> objects_;
  ref_ptr<IValueMatcher> inner_;
};

}  // namespace value_matchers

using namespace value_matchers;

ValueMatcher* newMemberEqualsMatcher(MemberAccess member) {
  return new MemberEquals(member);
}

ValueMatcher* newMemberContainsMatcher(MemberAccess member) {
  return new MemberContains(member);
}

ValueMatcher* newIndirectMatcher(MemberAccess member, IEnum* objects, IValueMatcher* inner) {
  return new Indirect(member, objects, inner);
}
