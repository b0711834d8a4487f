// DBChartData: the values the server collects for one data source, read from its four tables of
// raw, 10-minute, 2-hour and 1-day values. A walk from find runs from old to new, through coarse
// levels for old times and on to a finer one as soon as it has values for the time reached.
// GUI thread only.
#pragma once

#include <cstdint>

#include "base/MemberListener.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/db/DBMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/chart/ChartData.h"
#include "drawing/chart/ChartRecordTable.h"

class Session;

class DBChartData final : public ChartData {
 public:
  static constexpr int levelCount = 4;
  // The first table; level i is table firstTable + i.
  static constexpr uint32_t firstTable = 69;
  // The seconds each row of a level sums up.
  static constexpr uint32_t periods[levelCount] = {0, 600, 7200, 86400};
  // A level's start when it serves no times.
  static constexpr uint64_t unusedStart = UINT64_MAX;

  // Subscribes to the source's rows in the four tables and starts reading them.
  DBChartData(Session* session, uint32_t sourceId);

  // The data source's name and unit (empty until the mirror of data sources has it).
  string getTitle() override { return source_->name(); }
  string getUnit() override { return source_->unit; }
  void find(double x) override;
  ChartSample getNext() override;

  // Which times each level serves: a coarser level only those at least one of its own periods
  // before the start of the finer level in use.
  void updateLevelStarts();

  uint32_t sourceId() const { return sourceId_; }
  DataSource* source() const { return source_; }
  SourceRecordTable* levelRows(int level) const { return levels_[level].rows; }
  DBMirror* levelMirror(int level) const { return levels_[level].mirror; }
  // The first time a level serves (a row's middle time); unusedStart when it serves none.
  uint64_t levelStart(int level) const { return levels_[level].start; }
  int currentLevel() const { return current_; }

  // The time a row stands for: its own for raw values, the middle of its period for the others.
  // Never wraps, also for rows near the end of the 32-bit time.
  static uint64_t middleTime(ChartRecord const& row, int level) {
    return uint64_t(row.time()) + (periods[level] >> 1);
  }

 private:
  struct Level {
    uint64_t start = unusedStart;
    ref_ptr<DBMirror> mirror;
    ref_ptr<SourceRecordTable> rows;
    ref_ptr<Subscription> subscription;
  };

  ~DBChartData() override;
  void onRowsEvent(IEvent* event);
  void onSourcesChanged(BaseObject* object);
  void onSourcesFresh();
  vector<ChartRecord> const& rowsOf(int level) const { return levels_[level].rows->rows(); }
  // Moves the cursor past the rows not later than the time, falling through to finer levels at
  // the end of a level's rows; the walk ends below level 0.
  void skipTo(double time);

  ref_ptr<Session> session_;
  uint32_t sourceId_;
  ref_ptr<DataSource> source_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<AMirror> sources_;
  Level levels_[levelCount];
  int current_ = -1;
  // The index of the cursor row in the current level's rows.
  unsigned cursor_ = 0;
};

// A new series for the data source (count 0).
DBChartData* createDBChartData(Session* session, uint32_t sourceId);
