// IEnum's shared behaviour and the shared empty enumeration.
#include "common/object/IEnum.h"

#include "base/BaseContext.h"

void* IEnum::getInterface(uint32_t id) {
  return id == iid::enumeration ? static_cast<IEnum*>(this) : nullptr;
}

string IEnum::getName(uint32_t id) {
  BaseObject* entry = find(id);
  return entry ? entryName(entry) : string();
}

namespace {

class EmptyEnum final : public IEnum {
 public:
  BaseObject* find(uint32_t) override { return nullptr; }
  IBase* subscribe(EnumCallback) override { return nullptr; }
};

}  // namespace

IEnum* emptyEnum() {
  // Kept in the base context when there is one, so that it goes with it; else for the run.
  static ref_ptr<IBase> withoutContext;
  ref_ptr<IBase>& slot = base ? base->emptyEnum : withoutContext;
  if (!slot)
    slot = static_cast<IEnum*>(new EmptyEnum);
  return static_cast<IEnum*>(slot.get());
}
