// ChartRecordTable: the rows of one chart value table fed by a DBMirror, sorted by key, with a
// change notifier; SourceRecordTable asks for the rows of one data source. A full reload fills a
// second vector while the first keeps serving reads; the two change places at the fetch's end.
// A reload pages backwards through time: every row of a page must be older than the rows read
// before it, or the read ends there; and it ends at the most rows a table holds. Event-loop thread
// only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/db/IDBTableListener.h"
#include "drawing/chart/ChartRecord.h"
#include "message/Kinds.h"
#include "runtime/Vector.h"

// What the table's notifier fires: the command (CMD_ADDOBJ, CMD_SETOBJ, CMD_REMOVEOBJ, or 19
// after a full read, with no row) and the row concerned.
class ChartRowsEvent : public IEvent {
 public:
  ChartRowsEvent(uint32_t command, ob::bytes rows) : command(command), rows(std::move(rows)) {}
  uint32_t command;
  ob::bytes rows;
};

class ChartRecordTable : public RefCountedAs<IDBTableListener> {
 public:
  // The number the notifier carries after a full read.
  static constexpr uint32_t loadedCommand = 19;

  ChartRecordTable();

  uint32_t rowSize() override { return CHART_RECORD_SIZE; }
  void onReset() override;
  void onRowsFetched(ob::bytes const& rows) override;
  void onRowsAdded(ob::bytes const& rows) override;
  void onRowsChanged(ob::bytes const& rows) override;
  void onRowsRemoved(ob::bytes const& rows) override;
  void onFetchComplete() override;
  string pageError() override { return pageError_; }
  uint32_t rowLimit() override { return rowLimit_; }

  // The most rows of one source in one table: a year of values every 8 seconds (64 MB of rows).
  static constexpr uint32_t maxRows = 1u << 22;
  // A smaller limit than maxRows, for tests.
  void setRowLimit(uint32_t limit) { rowLimit_ = limit; }

  // The rows, oldest first (ascending key): the newest row, which the server adds most often,
  // goes on at the end.
  vector<ChartRecord> const& rows() const { return rows_; }
  vector<ChartRecord> const& pendingRows() const { return pending_; }
  bool reloading() const { return reloading_; }
  // The time of the oldest pending row; false when there is none.
  bool oldestPendingTime(uint32_t& time) const;
  Dependee* notifier() const { return notifier_; }

  // The index of the newest row whose key is not greater than the key; -1 when every key is
  // greater.
  static int search(vector<ChartRecord> const& rows, uint64_t key);
  // The same over the rows, through their keys.
  int searchRows(uint64_t key) const;

 protected:
  ~ChartRecordTable() override = default;
  // Whether the row belongs in this table; a row that does not is dropped with a log line.
  virtual bool accepts(ChartRecord const& row);
  // "ChartRecordTable: " and the like, the start of the table's log lines.
  virtual string logPrefix() const;

 private:
  // The whole rows of a page or notice; false (logged, nothing kept) when its length is not a
  // multiple of the row size, since a row cut anywhere shifts every row after it.
  bool split(ob::bytes const& bytes, char const* what, vector<ChartRecord>& out);
  // Puts the row at its sorted place and answers it; a row with a key held already replaces it
  // (replaced says so).
  static unsigned insert(vector<ChartRecord>& rows, ChartRecord const& row, bool& replaced);
  void fire(uint32_t command, ChartRecord const& row);
  // Sorts the pending rows (dropping repeated keys) when pages left them out of order.
  void sortPending();

  bool reloading_ = false;
  ref_ptr<Dependee> notifier_;
  vector<ChartRecord> rows_;
  // The rows' keys, in native order beside them: a search through half the bytes of the rows, without a byte
  // swap at each step, is what makes find cheap in a million rows.
  vector<uint64_t> keys_;
  vector<ChartRecord> pending_;
  bool pendingSorted_ = true;
  // The smallest time among the pending rows, kept while pages come in.
  uint32_t pendingOldest_ = 0;
  // Why the last page broke the read; empty when it did not.
  string pageError_;
  uint32_t rowLimit_ = maxRows;
};

class SourceRecordTable final : public ChartRecordTable {
 public:
  explicit SourceRecordTable(uint32_t source) : source_(source) {}

  // "bySourceID".
  string queryText() override;
  // {source, 2^32} as four u32, low word first.
  vector<uint32_t> subscribeArgs() override;
  // {source, time of the oldest pending row, or 2^32 when there is none}: the server answers
  // the rows older than that time, so a reload pages backwards through time.
  vector<uint32_t> fetchArgs() override;
  uint32_t source() const { return source_; }

 protected:
  bool accepts(ChartRecord const& row) override;
  string logPrefix() const override;

 private:
  ~SourceRecordTable() override = default;
  uint32_t source_;
};
