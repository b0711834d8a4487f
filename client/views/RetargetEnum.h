// RetargetEnum: an enumeration that stands for another one, which can be swapped: a choice view
// over it follows the new entries at once (its subscribers hear a reset). The link dialog's
// interface choices use it when the chosen device changes. Event-loop thread only.
#pragma once

#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"

class RetargetEnum final : public IEnum {
 public:
  // Null stands for no entries.
  explicit RetargetEnum(IEnum* inner);

  BaseObject* find(uint32_t id) override { return inner_->find(id); }
  string entryName(BaseObject* entry) override { return inner_->entryName(entry); }
  BaseObject* next(BaseObject* entry) override { return inner_->next(entry); }
  IBase* subscribe(EnumCallback callback) override { return subscribers_.connect(callback); }

  // Stands for the new enumeration from now on and tells the subscribers the set was reset.
  void retarget(IEnum* inner);
  IEnum* inner() const { return inner_; }

 private:
  ~RetargetEnum() override;
  void follow();

  ref_ptr<IEnum> inner_;
  ref_ptr<IBase> innerSubscription_;
  Callbacks<void(unsigned, BaseObject*)> subscribers_;
};
