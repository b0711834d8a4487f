// ChartLineSource: lines by object id, following the list's changes.
#include "drawing/chart/ChartLineSource.h"

#include "base/CallbackList.h"
#include "drawing/chart/ChartLineSet.h"

// Keeps the drawer's lines in step with a list, holding one record per object id in lines_.
// setList() subscribes, builds a line for each object and arms the loaded event; later notices
// add, replace or remove single lines, or rebuild them all. The drawer finds a line by its series,
// so a record must keep the series until the drawer has removed it.
ChartLineSource::ChartLineSource(Session* session, LineChartDrawer* drawer)
    : loaded_(createJoinEvent()), session_(session), drawer_(drawer) {}

ChartLineSource::~ChartLineSource() {
  // The callback holds a plain this, so the subscription goes before the members it uses are
  // destroyed.
  subscription_ = nullptr;
}

ChartLineStyle* ChartLineSource::nextLineStyle() {
  // After rebuild() has emptied the map, the colours start again at index 0.
  return makeSourceLineStyle(chartLineColor(session_, lines_.size()));
}

void ChartLineSource::setList(IEnum* list, MemberAccess idField) {
  // Dropped before idField_ changes, so that no notice of the old list is read through the new
  // field.
  subscription_ = nullptr;
  list_ = list;
  idField_ = idField;
  if (list_)
    subscription_ =
        list_->subscribe([this](unsigned kind, BaseObject* object) { onListChange(kind, object); });
  rebuild();
  loaded_->arm();
}

void ChartLineSource::onListChange(unsigned kind, BaseObject* object) {
  switch (kind) {
    case enum_change::added:
      addLine(object);
      break;
    case enum_change::changed:
      updateLine(object);
      break;
    case enum_change::removed:
      removeLine(object);
      break;
    case enum_change::reset:
      rebuild();
      break;
  }
}

void ChartLineSource::addLine(BaseObject* object) {
  if (!object)
    return;
  uint32_t source = sourceOf(object);
  ref_ptr<DBChartData> series = createDBChartData(session_, source);
  loaded_->addSource(series->changed());
  // Made before the record enters lines_, as nextLineStyle() takes the map's size as its index:
  // the first line gets 0, not 1.
  ref_ptr<ChartLineStyle> style = makeStyle(source);
  // An object added twice (a list that repeats it) keeps one line.
  if (LineRecord* old = lines_.get(object->getId()))
    drawer_->removeLine(old->series);
  lines_[object->getId()] = LineRecord{source, series, style};
  drawer_->addLine(series, style);
}

void ChartLineSource::updateLine(BaseObject* object) {
  if (!object)
    return;
  LineRecord* record = lines_.get(object->getId());
  uint32_t source = sourceOf(object);
  // A change that leaves the source id alone keeps the series, and an object without a line is
  // ignored.
  if (!record || record->sourceId == source)
    return;
  drawer_->removeLine(record->series);
  record->sourceId = source;
  record->series = createDBChartData(session_, source);
  loaded_->addSource(record->series->changed());
  drawer_->addLine(record->series, record->style);
}

void ChartLineSource::removeLine(BaseObject* object) {
  if (!object)
    return;
  LineRecord* record = lines_.get(object->getId());
  if (!record)
    return;
  drawer_->removeLine(record->series);
  (void)lines_.erase(object->getId());
}

void ChartLineSource::rebuild() {
  // The drawer is cleared before the map, which holds the series needed to name each line.
  for (auto const& entry : lines_)
    drawer_->removeLine(entry.value.series);
  lines_.clear();
  if (!list_)
    return;
  for (BaseObject* object = list_->next(nullptr); object; object = list_->next(object))
    addLine(object);
}
