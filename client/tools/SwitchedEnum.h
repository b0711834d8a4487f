// SwitchedEnum: an enumeration that reads through to another one which can be exchanged (the
// interfaces of whichever device a tool window's form has chosen). Its subscribers hear the inner
// enumeration's changes, and a reset when the inner one is exchanged. GUI thread only.
#pragma once

#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"

class SwitchedEnum final : public IEnum {
 public:
  SwitchedEnum() = default;

  void* getInterface(uint32_t id) override;
  BaseObject* find(uint32_t id) override { return inner_ ? inner_->find(id) : nullptr; }
  string entryName(BaseObject* e) override { return inner_ ? inner_->entryName(e) : e->name(); }
  BaseObject* next(BaseObject* e) override { return inner_ ? inner_->next(e) : nullptr; }
  uint32_t getParentId(BaseObject* e) override { return inner_ ? inner_->getParentId(e) : 0xFFFFFFFF; }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }

  // Takes the new enumeration (null: none), follows it and tells the subscribers of a reset.
  void setInner(IEnum* inner);
  IEnum* inner() const { return inner_; }

 private:
  ~SwitchedEnum() override = default;

  ref_ptr<IEnum> inner_;
  ref_ptr<IBase> innerSubscription_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
};
