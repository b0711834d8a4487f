// UnitChartStack: the data sources of a live list grouped by unit, a time chart for each unit in
// a ChartStackDrawer, in the order the units were first met. Units stay while the stack lives.
// GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/IEnum.h"
#include "drawing/chart/ChartLineSource.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "drawing/chart/LineChartDrawer.h"
#include "runtime/Map.h"

class UnitChartStack final : public RefCounted {
 public:
  UnitChartStack(Session* session, ChartStackDrawer* stack);

  // Follows the list (additions, changes and resets; removals leave the units) and scans it.
  void setList(IEnum* list, MemberAccess idField);

  struct Unit {
    ref_ptr<TimeChartDrawer> drawer;
    ref_ptr<ChartLineSource> source;
  };
  map<string, Unit> const& units() const { return units_; }
  bool refreshed() const { return refreshed_; }

 private:
  ~UnitChartStack() override;
  void scan();
  void ensureUnit(string const& unit);

  ref_ptr<Session> session_;
  ref_ptr<ChartStackDrawer> stack_;
  bool refreshed_ = false;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<AMirror> sources_;
  ref_ptr<IEnum> list_;
  MemberAccess idField_ = nullptr;
  ref_ptr<IBase> subscription_;
  map<string, Unit> units_;
};
