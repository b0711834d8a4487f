// NameCacheEnum: stands in front of another enumeration and hands its events on, except "changed"
// events of entries whose name stayed what was last shown, so that views redraw a selection only
// when a name really changed.
#pragma once

#include <cstdint>

#include "common/object/EnumCombinators.h"
#include "runtime/Map.h"

class NameCacheEnum final : public EnumProxy {
 public:
  // Subscribes to inner for its own life; makers take the first reference.
  explicit NameCacheEnum(IEnum* inner);
  ~NameCacheEnum() override;

  // The inner enumeration's name, remembered as the one last reported for the entry.
  string entryName(BaseObject* entry) override;
  // Connects to this enumeration's own subscribers, not the inner's; null for an empty callback.
  IBase* subscribe(EnumCallback callback) override;

 private:
  void onInnerEvent(unsigned kind, BaseObject* entry);

  map<uint32_t, string> names_;
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
  ref_ptr<IBase> innerSubscription_;
};
