// NameListEnum: a fixed list of names as an enumeration, entry i having id i + 1, in list order.
// The file dialogs show folder entries and filter descriptions through it; a new listing makes
// a new enumeration.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class NameListEnum final : public IEnum {
 public:
  explicit NameListEnum(vector<string> const& names);

  BaseObject* find(uint32_t id) override;
  BaseObject* next(BaseObject* entry) override;
  IBase* subscribe(EnumCallback) override { return nullptr; }
  unsigned size() const { return entries_.size(); }

 private:
  vector<ref_ptr<BaseObject>> entries_;
};
