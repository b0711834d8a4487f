// TableEnum: the enumeration of a large fixed {id, name} table in ascending id order, built in
// one linear pass (the manufacturer table has tens of thousands of rows). Never changes.
#pragma once

#include "common/object/ArrayEnum.h"
#include "common/object/IEnum.h"
#include "runtime/Vector.h"

class TableEnum final : public IEnum {
 public:
  // The rows up to the null name, whose ids must ascend; a row out of order is left out.
  explicit TableEnum(MapEntry const* rows);

  BaseObject* find(uint32_t id) override;
  BaseObject* next(BaseObject* entry) override;
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  unsigned lowerBound(uint32_t id) const;
  vector<ref_ptr<BaseObject>> entries_;
};
