// DBChartData: the four levels, their starts, the search of find and the level walk of getNext.
#include "drawing/chart/DBChartData.h"

#include <cmath>

#include "common/session/Session.h"

DBChartData::DBChartData(Session* session, uint32_t sourceId)
    : session_(session), sourceId_(sourceId), source_(new DataSource) {
  for (int i = 0; i < levelCount; ++i) {
    Level& level = levels_[i];
    level.rows = new SourceRecordTable(sourceId);
    level.subscription = subscribe(level.rows->notifier(), makeListener(this, &DBChartData::onRowsEvent));
    level.mirror = new DBMirror(session, firstTable + i, level.rows);
  }
  sources_ = session ? session->getMirror<DataSource>() : nullptr;
  if (sources_) {
    refresher_ = new MirrorRefresher;
    refresher_->add(sources_, [this](unsigned, BaseObject* object) { onSourcesChanged(object); });
    refresher_->start([this] { onSourcesFresh(); });
  }
  updateLevelStarts();
}

DBChartData::~DBChartData() {
  for (Level& level : levels_) {
    level.subscription = nullptr;
    level.rows = nullptr;
    level.mirror = nullptr;
  }
  refresher_ = nullptr;
  sources_ = nullptr;
  source_ = nullptr;
  session_ = nullptr;
}

DBChartData* createDBChartData(Session* session, uint32_t sourceId) {
  return new DBChartData(session, sourceId);
}

void DBChartData::onRowsEvent(IEvent*) {
  updateLevelStarts();
  fireChanged();
}

void DBChartData::onSourcesChanged(BaseObject* object) {
  if (!object || object->getId() == sourceId_)
    fireChanged();
}

void DBChartData::onSourcesFresh() {
  if (DataSource* found = dynamic_cast<DataSource*>(sources_->find(sourceId_))) {
    source_ = found;
    fireChanged();
  }
}

void DBChartData::updateLevelStarts() {
  // The start of the finer level in use; none yet. Signed 64-bit, so that "one period before" a
  // start near 0 does not wrap to a time near 2^32 and admit every coarse row.
  bool havePrev = false;
  int64_t prev = 0;
  for (int i = 0; i < levelCount; ++i) {
    Level& level = levels_[i];
    level.start = unusedStart;
    vector<ChartRecord> const& rows = rowsOf(i);
    if (rows.empty())
      continue;
    int64_t d = int64_t(middleTime(rows.front(), i));
    // Without a finer level in use the coarse one serves from its first row.
    if (i > 0 && havePrev && d > prev - int64_t(periods[i]))
      continue;
    level.start = uint64_t(d);
    prev = d;
    havePrev = true;
  }
}

void DBChartData::find(double x) {
  uint32_t second;
  if (!(x > 0))
    second = 0;  // negative, and NaN
  else if (x >= 4294967295.0)
    second = 0xFFFFFFFF;
  else
    second = uint32_t(x);
  current_ = -1;
  for (int i = 0; i < levelCount; ++i) {
    Level const& level = levels_[i];
    if (level.start == unusedStart || level.start > second)
      continue;
    uint32_t half = periods[i] >> 1;
    // The newest row whose middle time is at or before the second; a second below half a
    // period has none (subtracting would wrap to the end of time and find the newest row).
    int at = second < half ? -1 : level.rows->searchRows((uint64_t(sourceId_) << 32) | (second - half));
    // A time before the level's first row is a miss, found on every repaint of a chart
    // scrolled past its values: it is no news for the log.
    if (at < 0)
      return;
    current_ = i;
    cursor_ = unsigned(at);
    return;
  }
  for (int i = levelCount - 1; i >= 0; --i) {
    if (levels_[i].start != unusedStart && !rowsOf(i).empty()) {
      current_ = i;
      cursor_ = 0;
      return;
    }
  }
}

void DBChartData::skipTo(double time) {
  while (current_ >= 0) {
    vector<ChartRecord> const& rows = rowsOf(current_);
    if (cursor_ >= rows.size()) {
      --current_;
      cursor_ = 0;
      continue;
    }
    if (double(middleTime(rows[cursor_], current_)) <= time) {
      ++cursor_;
      continue;
    }
    return;
  }
}

ChartSample DBChartData::getNext() {
  // Rows may have gone since find (a removal, a reload): a cursor past them ends the walk.
  if (current_ < 0 || cursor_ >= rowsOf(current_).size()) {
    current_ = -1;
    return chartEnd;
  }
  ChartRecord const& row = rowsOf(current_)[cursor_];
  double value = row.value();
  // A NaN or an infinity stored on the server is no value: read as a number it made the value
  // range NaN or infinite and blanked the whole chart.
  ChartSample sample{double(middleTime(row, current_)), std::isfinite(value) ? value : chartGap};
  ++cursor_;
  // At the end of a level the walk goes on in the next finer one, past the times it has read
  // (a finer level that serves no times may hold older rows: the walk never goes back).
  skipTo(sample.x);
  // As soon as the nearest finer level in use has values for the time reached, the walk
  // goes on there.
  for (int j = current_ - 1; j >= 0; --j) {
    if (levels_[j].start == unusedStart)
      continue;
    vector<ChartRecord> const& rows = rowsOf(j);
    if (!rows.empty() && double(middleTime(rows.front(), j)) <= sample.x) {
      current_ = j;
      cursor_ = 0;
      skipTo(sample.x);
    }
    break;
  }
  return sample;
}
