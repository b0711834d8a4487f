// SwitchableEnum: an enumeration whose source can be exchanged while views show it. Each source's
// changes are passed on to the enumeration's own listeners, and a switch tells them the whole set
// changed (a reset), so a table or combo box over it follows without being rebuilt.
#pragma once

#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/object/EnumCombinators.h"

class SwitchableEnum final : public EnumProxy {
 public:
  // Starts over the shared empty enumeration.
  SwitchableEnum();

  // Shows the source from now on (null: the empty enumeration) and fires a reset.
  void setSource(IEnum* source);
  IEnum* source() const { return inner_; }

  // Null, and nothing added, for an empty listener.
  IBase* subscribe(EnumCallback callback) override;

 protected:
  ~SwitchableEnum() override;

 private:
  Callbacks<void(unsigned, BaseObject*)> listeners_;
  ref_ptr<IBase> sourceSubscription_;
};
