// UnitChartStack: the scan of the list and a chart per unit.
#include "drawing/chart/UnitChartStack.h"

#include "base/CallbackList.h"
#include "common/filter/FilteredEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "drawing/chart/DataSourceUnitFilter.h"

// Gives each unit found among a list's data sources its own time chart in a stack. The mirror of
// data sources is refreshed first; until that is done a scan returns at once, so a list may be set
// earlier and the refresh callback catches up. Later list events scan again, and units already
// known are passed over.
UnitChartStack::UnitChartStack(Session* session, ChartStackDrawer* stack) : session_(session), stack_(stack) {
  sources_ = session ? session->getMirror<DataSource>() : nullptr;
  if (!sources_)
    return;
  refresher_ = new MirrorRefresher;
  refresher_->add(sources_, EnumCallback());
  refresher_->start([this] {
    refreshed_ = true;
    scan();
  });
}

UnitChartStack::~UnitChartStack() {
  subscription_ = nullptr;
  refresher_ = nullptr;
}

void UnitChartStack::setList(IEnum* list, MemberAccess idField) {
  // Ends the old list's callbacks before the list and its accessor are replaced.
  subscription_ = nullptr;
  list_ = list;
  idField_ = idField;
  if (list_) {
    subscription_ = list_->subscribe([this](unsigned kind, BaseObject*) {
      if (kind != enum_change::removed)
        scan();
    });
  }
  scan();
}

void UnitChartStack::scan() {
  if (!refreshed_ || !list_)
    return;
  for (BaseObject* object = list_->next(nullptr); object; object = list_->next(object)) {
    uint32_t id = *static_cast<uint32_t*>(idField_(object));
    if (id == 0xFFFFFFFF)
      continue;
    if (DataSource* source = dynamic_cast<DataSource*>(sources_->find(id)))
      ensureUnit(source->unit);
  }
}

void UnitChartStack::ensureUnit(string const& unit) {
  if (units_.get(unit))
    return;
  Unit u;
  u.drawer = new TimeChartDrawer(session_);
  u.source = new ChartLineSource(session_, u.drawer);
  units_[unit] = u;
  // The filter narrows the shared list to this unit, so each line source follows only its own
  // entries.
  u.source->setList(filterEnum(list_, new DataSourceUnitFilter(sources_, idField_, unit)), idField_);
  stack_->add(u.drawer);
}
