// The union, extra-entry and parent-field enumerations of EnumCombinators.h.
#include "common/object/EnumCombinators.h"

#include "base/RefCounted.h"

namespace {

// Keeps two subscriptions; releasing it ends both.
class SubscriptionPair final : public RefCounted {
 public:
  SubscriptionPair(IBase* a, IBase* b) : a_(a), b_(b) {}

 private:
  ref_ptr<IBase> a_;
  ref_ptr<IBase> b_;
};

// Joins two enumerations without copying entries. Each call about an entry first finds out by id
// which part holds it, because an entry carries no mark of its origin.
class EnumUnion final : public IEnum {
 public:
  EnumUnion(IEnum* first, IEnum* second) : first_(first), second_(second) {}
  BaseObject* find(uint32_t id) override {
    BaseObject* e = first_->find(id);
    return e ? e : second_->find(id);
  }
  BaseObject* next(BaseObject* entry) override {
    if (!entry) {
      BaseObject* e = first_->next(nullptr);
      return e ? e : secondAfter(nullptr);
    }
    // The walk keeps no state, so the entry's id tells where it stands: an id the first part does
    // not hold means the second part has been reached.
    if (!first_->find(entry->getId()))
      return secondAfter(entry);
    BaseObject* e = first_->next(entry);
    // At the end of the first part the second is started with null, since it does not know the
    // first part's entries. With ids 1, 2 in the first and 2, 3 in the second the walk gives 1, 2,
    // 3.
    return e ? e : secondAfter(nullptr);
  }
  string entryName(BaseObject* e) override { return holder(e)->entryName(e); }
  uint32_t getParentId(BaseObject* e) override { return holder(e)->getParentId(e); }
  void getFlagMarks(BaseObject* e, vector<FlagLetter*>& marks) override { holder(e)->getFlagMarks(e, marks); }
  uintptr_t getIcon(BaseObject* e) override { return holder(e)->getIcon(e); }
  uintptr_t getSecondIcon(BaseObject* e) override { return holder(e)->getSecondIcon(e); }
  Color getTextColor(BaseObject* e) override { return holder(e)->getTextColor(e); }
  bool isEnabled(BaseObject* e) override { return holder(e)->isEnabled(e); }
  bool isChecked(BaseObject* e) override { return holder(e)->isChecked(e); }
  // The same callback goes to both parts, so a change in either reaches the subscriber. If both
  // handles are null the result is null too, which keeps the meaning that the set never changes.
  IBase* subscribe(EnumCallback callback) override {
    IBase* a = first_->subscribe(callback);
    IBase* b = second_->subscribe(callback);
    if (!a || !b) {
      // One side never changes: its null handle needs no keeping.
      return a ? a : b;
    }
    return new SubscriptionPair(a, b);
  }

 private:
  // Decides by id, not by pointer, and asks the first part first, as find does. An id that neither
  // part holds falls to the second part.
  IEnum* holder(BaseObject* e) { return first_->find(e->getId()) ? first_.get() : second_.get(); }
  // The second part's entries after `from` (its first for null) without the ids the first part
  // holds too: the union lists each id once, as the first part's entry, and a walk that has
  // reached the second part never turns back into the first.
  BaseObject* secondAfter(BaseObject* from) {
    BaseObject* e = second_->next(from);
    // Several shared ids may follow one another, so the skip repeats until an id of the second
    // part alone, or the end.
    while (e && first_->find(e->getId()))
      e = second_->next(e);
    return e;
  }
  ref_ptr<IEnum> first_;
  ref_ptr<IEnum> second_;
};

// Puts one entry of its own before those of the inner enumeration. The inner one is never asked
// about that entry, which it does not know. The id must be one the inner enumeration does not use,
// because the walk and the calls about an entry recognise the extra entry by id alone.
class EnumWithEntry final : public IEnum {
 public:
  EnumWithEntry(IEnum* inner, uint32_t id, char const* name)
      : inner_(inner), extra_(new BaseObject(id, string(name))) {}
  BaseObject* find(uint32_t id) override { return id == extra_->getId() ? extra_.get() : inner_->find(id); }
  BaseObject* next(BaseObject* entry) override {
    if (!entry)
      return extra_.get();
    // The extra entry means nothing to the inner walk, so that walk starts from null here.
    if (isExtra(entry))
      return inner_->next(nullptr);
    return inner_->next(entry);
  }
  string entryName(BaseObject* e) override { return isExtra(e) ? e->name() : inner_->entryName(e); }
  // 0xFFFFFFFF is also what IEnum answers by default, so the extra entry has the parent id of an
  // entry in a flat list.
  uint32_t getParentId(BaseObject* e) override { return isExtra(e) ? 0xFFFFFFFF : inner_->getParentId(e); }
  void getFlagMarks(BaseObject* e, vector<FlagLetter*>& marks) override {
    if (isExtra(e))
      e->getFlagMarks(marks);
    else
      inner_->getFlagMarks(e, marks);
  }
  uintptr_t getIcon(BaseObject* e) override { return isExtra(e) ? e->getIcon() : inner_->getIcon(e); }
  uintptr_t getSecondIcon(BaseObject* e) override {
    return isExtra(e) ? e->getSecondIcon() : inner_->getSecondIcon(e);
  }
  Color getTextColor(BaseObject* e) override {
    return isExtra(e) ? e->getTextColor() : inner_->getTextColor(e);
  }
  bool isEnabled(BaseObject* e) override { return isExtra(e) ? e->isEnabled() : inner_->isEnabled(e); }
  bool isChecked(BaseObject* e) override { return isExtra(e) ? e->isChecked() : inner_->isChecked(e); }
  // The extra entry is never replaced after construction, so changes can come only from the inner
  // enumeration, and a null handle from it still holds for the whole.
  IBase* subscribe(EnumCallback callback) override { return inner_->subscribe(callback); }

 private:
  // The extra entry is recognised by its id.
  bool isExtra(BaseObject* e) const { return e->getId() == extra_->getId(); }
  ref_ptr<IEnum> inner_;
  ref_ptr<BaseObject> extra_;
};

class ParentFieldEnum final : public EnumProxy {
 public:
  ParentFieldEnum(IEnum* inner, MemberAccess parentId) : EnumProxy(inner), parentId_(parentId) {}
  // The accessor gives the address of the member inside the entry, which is read as it stands. It
  // must therefore lead to a uint32_t and fit the class of every entry the inner enumeration
  // yields.
  uint32_t getParentId(BaseObject* e) override { return *static_cast<uint32_t const*>(parentId_(e)); }

 private:
  MemberAccess parentId_;
};

}  // namespace

void* EnumProxy::getInterface(uint32_t id) {
  // The proxy answers the enumeration id itself; passing it on would hand out the inner
  // enumeration and bypass overrides such as ParentFieldEnum's getParentId.
  return id == iid::enumeration ? static_cast<IEnum*>(this) : inner_->getInterface(id);
}

IEnum* createEnumUnion(IEnum* first, IEnum* second) {
  return new EnumUnion(first, second);
}
IEnum* createEnumWithEntry(IEnum* inner, uint32_t id, char const* name) {
  return new EnumWithEntry(inner, id, name);
}
IEnum* createParentFieldEnum(IEnum* inner, MemberAccess parentId) {
  return new ParentFieldEnum(inner, parentId);
}
