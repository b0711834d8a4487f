// ChartLineSource: one chart line per object of a live list whose id field names a data source,
// kept in step with the list (added, changed, removed, reset). A line keeps its look when its
// object names another data source. ChartObjectLineSource (its own file) takes the looks from
// a chart's "Chart Line" objects. GUI thread only.
#pragma once

#include <cstdint>

#include "base/JoinEvent.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/DBChartData.h"
#include "drawing/chart/LineChartDrawer.h"
#include "runtime/Map.h"

class Session;

class ChartLineSource : public RefCounted {
 public:
  ChartLineSource(Session* session, LineChartDrawer* drawer);

  // Follows the list (its objects' data source ids at the field), rebuilds the lines and arms
  // the loaded event.
  void setList(IEnum* list, MemberAccess idField);
  // The look of a new line for the data source.
  virtual ChartLineStyle* makeStyle(uint32_t sourceId) { return nextLineStyle(); }
  // The next colour by the number of lines held.
  ChartLineStyle* nextLineStyle();

  JoinEvent* loaded() const { return loaded_; }
  struct LineRecord {
    uint32_t sourceId;
    ref_ptr<DBChartData> series;
    ref_ptr<ChartLineStyle> style;
  };
  map<uint32_t, LineRecord> const& lines() const { return lines_; }
  Session* session() const { return session_; }
  LineChartDrawer* drawer() const { return drawer_; }

 protected:
  ~ChartLineSource() override;

 private:
  uint32_t sourceOf(BaseObject* object) const { return *static_cast<uint32_t*>(idField_(object)); }
  void onListChange(unsigned kind, BaseObject* object);
  void addLine(BaseObject* object);
  void updateLine(BaseObject* object);
  void removeLine(BaseObject* object);
  void rebuild();

  ref_ptr<IEnum> list_;
  MemberAccess idField_ = nullptr;
  ref_ptr<IBase> subscription_;
  ref_ptr<JoinEvent> loaded_;
  map<uint32_t, LineRecord> lines_;
  ref_ptr<Session> session_;
  ref_ptr<LineChartDrawer> drawer_;
};
