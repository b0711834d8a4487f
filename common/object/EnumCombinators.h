// Enumerations made of others: the union of two, one with an extra first entry, and the
// pass-through proxy with its parent-field variant. They hold their parts by reference.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"

// The first's entries, then the second's. Ids are expected disjoint: an id both hold is the
// first's.
IEnum* createEnumUnion(IEnum* first, IEnum* second);
// The entry (id, name) first, then the inner's entries.
IEnum* createEnumWithEntry(IEnum* inner, uint32_t id, char const* name);
// Every operation passed to the inner enumeration, but getParentId, which reads the u32 member
// that parentId reaches in the entry (the entries are objects of the caller's class).
IEnum* createParentFieldEnum(IEnum* inner, MemberAccess parentId);

// Passes every operation to the wrapped enumeration; answers interface 20 itself and passes
// other interface ids on.
class EnumProxy : public IEnum {
 public:
  explicit EnumProxy(IEnum* inner) : inner_(inner) {}
  void* getInterface(uint32_t id) override;
  BaseObject* find(uint32_t id) override { return inner_->find(id); }
  string entryName(BaseObject* e) override { return inner_->entryName(e); }
  BaseObject* next(BaseObject* e) override { return inner_->next(e); }
  uint32_t getParentId(BaseObject* e) override { return inner_->getParentId(e); }
  void getFlagMarks(BaseObject* e, vector<FlagLetter*>& marks) override { inner_->getFlagMarks(e, marks); }
  uintptr_t getIcon(BaseObject* e) override { return inner_->getIcon(e); }
  uintptr_t getSecondIcon(BaseObject* e) override { return inner_->getSecondIcon(e); }
  Color getTextColor(BaseObject* e) override { return inner_->getTextColor(e); }
  bool isEnabled(BaseObject* e) override { return inner_->isEnabled(e); }
  bool isChecked(BaseObject* e) override { return inner_->isChecked(e); }
  IBase* subscribe(EnumCallback callback) override { return inner_->subscribe(callback); }

  using IEnum::getFlagMarks;
  using IEnum::getIcon;
  using IEnum::getSecondIcon;
  using IEnum::getTextColor;
  using IEnum::isChecked;
  using IEnum::isEnabled;

 protected:
  ref_ptr<IEnum> inner_;
};
