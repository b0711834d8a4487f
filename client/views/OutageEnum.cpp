// The outage enumeration: queries, cursors and merging of pages and notices.
#include "client/views/OutageEnum.h"

#include "client/views/StatusMarks.h"

char const* outageQuery(uint32_t mode) {
  switch (mode) {
    case OutagesOfService:
      return "byServiceIDAndTime";
    case OutagesOfDevice:
      return "byDeviceIDAndTime";
    case OutagesOfMap:
      return "byMapIDAndTime";
    default:
      return "byTime";
  }
}

vector<uint32_t> outageFetchArgs(uint32_t mode, uint32_t id, uint32_t cursorService, uint32_t cursorTime) {
  switch (mode) {
    case OutagesOfService:
      return vector<uint32_t>{id, 0, cursorTime, 0};
    case OutagesOfDevice:
    case OutagesOfMap:
      return vector<uint32_t>{id, 0, cursorService, cursorTime};
    default:
      return vector<uint32_t>{cursorService, 0, cursorTime, 0};
  }
}

uint32_t outageDuration(OutageRecord const* outage, uint32_t serverNow) {
  if (!outage)
    return 0;
  if (outage->columns[OutageStatus] != 1)
    return outage->columns[OutageDuration];
  uint32_t start = outage->columns[OutageTime];
  // Unsigned: a server clock behind the start (a skewed clock, a row from the future) made a
  // wrapped age of some 136 years.
  return serverNow > start ? serverNow - start : 0;
}

OutageEnum::OutageEnum(uint32_t mode, uint32_t id) : mode_(mode), id_(id), fetched_(new Dependee) {}

vector<uint32_t> OutageEnum::subscribeArgs() {
  return outageFetchArgs(mode_, id_, firstService, firstTime);
}

vector<uint32_t> OutageEnum::fetchArgs() {
  return outageFetchArgs(mode_, id_, cursorService_, cursorTime_);
}

void OutageEnum::onReset() {
  cursorService_ = firstService;
  cursorTime_ = firstTime;
  fetching_ = false;
  DBRecordEnum::onReset();
}

template <class Change>
void OutageEnum::quietly(Change const& change) {
  // A table told of each of a hundred thousand rows inserted them one by one, laying out and
  // recounting its filters each time, many times the cost of one reload after the last page.
  Callbacks<void(unsigned, BaseObject*)> told = listeners_;
  listeners_ = Callbacks<void(unsigned, BaseObject*)>();
  change();
  listeners_ = told;
}

void OutageEnum::onRowsFetched(ob::bytes const& rows) {
  fetching_ = true;
  // Each page continues strictly after the last row received, so its rows are new; notices held
  // meanwhile come after the last page and are merged there.
  quietly([&] { DBRecordEnum::addRows(rows); });
  uint32_t n = wholeOutageRows(rows.size());
  if (n == 0)
    return;
  ref_ptr<OutageRecord> last = new OutageRecord;
  if (last->fromBytes(rows.data() + (n - 1) * OUTAGE_ROW_SIZE, OUTAGE_ROW_SIZE)) {
    cursorService_ = last->columns[OutageService];
    cursorTime_ = last->columns[OutageTime];
  }
}

void OutageEnum::onRowsAdded(ob::bytes const& rows) {
  if (fetching_)
    quietly([&] { mergeRows(rows); });
  else
    mergeRows(rows);
}

void OutageEnum::onRowsChanged(ob::bytes const& rows) {
  if (fetching_)
    quietly([&] { DBRecordEnum::onRowsChanged(rows); });
  else
    DBRecordEnum::onRowsChanged(rows);
}

void OutageEnum::onRowsRemoved(ob::bytes const& rows) {
  if (fetching_)
    quietly([&] { DBRecordEnum::onRowsRemoved(rows); });
  else
    DBRecordEnum::onRowsRemoved(rows);
}

void OutageEnum::mergeRows(ob::bytes const& rows) {
  // Notices are a few rows each: row by row, so that a row given twice in one notice is still
  // found the second time.
  uint32_t n = wholeOutageRows(rows.size());
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t const* row = rows.data() + i * OUTAGE_ROW_SIZE;
    ob::bytes one(row, row + OUTAGE_ROW_SIZE);
    // A notice held during a load may add a row that a later page brought already: it is the
    // same outage, so it changes the row instead of showing it twice.
    if (findRow(row))
      DBRecordEnum::onRowsChanged(one);
    else
      DBRecordEnum::addRows(one);
  }
}

void OutageEnum::onFetchComplete() {
  ++completed_;
  if (fetching_) {
    fetching_ = false;
    ref_ptr<OutageEnum> self = this;
    fire(enum_change::reset, nullptr);
  }
  ref_ptr<Dependee> fired = fetched_;
  fired->fire(nullptr);
}

void OutageEnum::getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) {
  auto* outage = static_cast<OutageRecord*>(entry);
  if (outage && outage->columns[OutageStatus] == 1)
    marks.push_back(statusFlag(StatusMark::Down));
}
