// OutageEnum: the outages of one service, device or map, or all of them, fed page by page from the
// server's outage table. Each page continues after the last row received (its service and time),
// not at a row count, so rows the table gains or loses during a load neither drop out nor come
// twice; and a row that a held notice adds after a page brought it is kept once. A page must go
// on after the cursor in the query's order (newest first: no row newer than the last one read,
// nor a row of the same time read already), or the read ends there; and a read ends at the most
// rows the list holds. Active
// outages carry the shared "down" mark. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "common/db/DBRecordEnum.h"
#include "runtime/Set.h"

// The outage columns, in the table's order.
enum OutageColumn : uint32_t {
  OutageService = 0,
  OutageDevice = 1,
  OutageMap = 2,
  OutageTime = 3,
  OutageStatus = 4,
  OutageDuration = 5,
};

// The scope of an outage list.
enum OutageMode : uint32_t {
  OutagesOfService = 0,
  OutagesOfDevice = 1,
  OutagesOfMap = 2,
  AllOutages = 3,
};

// The query of the mode: "byServiceIDAndTime", "byDeviceIDAndTime", "byMapIDAndTime", else
// "byTime".
char const* outageQuery(uint32_t mode);
// The four fetch arguments of the mode for the page after the cursor (the service and time of the
// last row received; service -1 and time 2147483647 before the first page).
vector<uint32_t> outageFetchArgs(uint32_t mode, uint32_t id, uint32_t cursorService, uint32_t cursorTime);
// How long the outage lasted: the stored duration once resolved; while active, its age on the
// server's clock, 0 while that clock is behind the outage's start (never a wrapped age).
uint32_t outageDuration(OutageRecord const* outage, uint32_t serverNow);

class OutageEnum final : public DBRecordEnum {
 public:
  static constexpr uint32_t firstService = 0xFFFFFFFF;
  static constexpr uint32_t firstTime = 2147483647;
  // The most rows one list holds: a read that brings more ends with an error.
  static constexpr uint32_t maxRows = 1000000;

  OutageEnum(uint32_t mode, uint32_t id);

  string queryText() override { return outageQuery(mode_); }
  vector<uint32_t> subscribeArgs() override;
  vector<uint32_t> fetchArgs() override;
  void onReset() override;
  void onRowsFetched(ob::bytes const& rows) override;
  // A row already held (by service and time) is changed in place instead of added again.
  void onRowsAdded(ob::bytes const& rows) override;
  void onRowsChanged(ob::bytes const& rows) override;
  void onRowsRemoved(ob::bytes const& rows) override;
  // The rows of the fetch are announced as one reset.
  void onFetchComplete() override;
  string pageError() override { return pageError_; }
  uint32_t rowLimit() override { return rowLimit_; }
  // A smaller limit than maxRows, for tests.
  void setRowLimit(uint32_t limit) { rowLimit_ = limit; }

  // The "down" mark on active outages.
  void getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) override;

  uint32_t mode() const { return mode_; }
  uint32_t id() const { return id_; }
  uint32_t cursorService() const { return cursorService_; }
  uint32_t cursorTime() const { return cursorTime_; }
  // Fires after each completed fetch (the rows and held notices are in).
  Dependee* fetchedEvent() const { return fetched_; }
  uint32_t completedFetches() const { return completed_; }

 protected:
  ~OutageEnum() override = default;

 private:
  // Adds each whole row not held yet; rows already held are updated.
  void mergeRows(ob::bytes const& rows);
  // Runs the change with nobody told: the listeners hear one reset when the fetch completes.
  template <class Change>
  void quietly(Change const& change);

  uint32_t mode_;
  uint32_t id_;
  uint32_t cursorService_ = firstService;
  uint32_t cursorTime_ = firstTime;
  uint32_t completed_ = 0;
  // A fetch runs: its pages and the notices held for it change the rows without events.
  bool fetching_ = false;
  ref_ptr<Dependee> fetched_;
  // Why the last page broke the read; empty when it did not.
  string pageError_;
  // The services of the rows read at the cursor's time, but the cursor's own. The order of rows
  // of one time is the server's own (by service, one way or the other): a row of that time is
  // new when its service is neither the cursor's nor among these.
  set<uint32_t> servicesAtCursor_;
  uint32_t rowLimit_ = maxRows;
};
