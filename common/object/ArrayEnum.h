// ArrayEnum: a fixed enumeration built from a static array of names or of {id, name} records,
// cached per array for the rest of the run; and the single-entry enumerations built on it.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"

struct MapEntry {
  uint32_t id;
  char const* name;  // null ends the array
};

class ArrayEnum final : public IEnum {
 public:
  // Entry i is (i, names[i]) up to the null end; empty names are skipped.
  explicit ArrayEnum(char const* const* names);
  // One entry per record up to the null name; a repeated id is a broken invariant.
  explicit ArrayEnum(MapEntry const* entries);

  BaseObject* find(uint32_t id) override;
  // The entry with the next higher id; the lowest for null.
  BaseObject* next(BaseObject* entry) override;
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  void insert(uint32_t id, char const* name);
  // Sorted by id; the entries never change.
  vector<ref_ptr<BaseObject>> entries_;
};

// The cached enumerations of static arrays: made on the first request, the same object after.
// Callers do not release them.
IEnum* getStringArrayEnum(char const* const* names);
IEnum* getMapEntryEnum(MapEntry const* entries);
// The cached enumeration of one entry, keyed by the name's address and the id.
IEnum* getSingleEntryEnum(char const* name, uint32_t id);
