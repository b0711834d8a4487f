// DataSourceUnitFilter: objects whose data source (the id at a field) exists in the mirror of
// data sources and has exactly the given unit.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/AMirror.h"

class DataSourceUnitFilter final : public RefCountedAs<IObjectFilter> {
 public:
  DataSourceUnitFilter(AMirror* sources, MemberAccess idField, string const& unit)
      : sources_(sources), idField_(idField), unit_(unit) {}
  bool matches(BaseObject const* object) override;

 private:
  ~DataSourceUnitFilter() override = default;
  ref_ptr<AMirror> sources_;
  MemberAccess idField_;
  string unit_;
};
