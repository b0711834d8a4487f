// DataSourceUnitFilter: the unit test through the mirror of data sources.
#include "drawing/chart/DataSourceUnitFilter.h"

#include "common/object/gen/TypeClasses.h"

bool DataSourceUnitFilter::matches(BaseObject const* object) {
  if (!object || !sources_)
    return false;
  uint32_t id = *static_cast<uint32_t*>(idField_(const_cast<BaseObject*>(object)));
  DataSource* source = dynamic_cast<DataSource*>(sources_->find(id));
  return source && source->unit == unit_;
}
