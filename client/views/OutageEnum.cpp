// The outage enumeration: queries, cursors and merging of pages and notices.
#include "client/views/OutageEnum.h"

#include "base/Text.h"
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
  pageError_ = string();
  servicesAtCursor_.clear();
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
  pageError_ = string();
  // Each row must come after the one before it, the first after the cursor: older, or of the
  // same time and a service not read at that time yet. A server whose pages repeated rows (ending
  // alternately in two rows, or each one row later) was asked again and again, and each page's
  // rows were added again. The read ends at the first row out of order; the rows before it are
  // new and stay.
  uint32_t n = wholeOutageRows(rows.size());
  uint32_t good = 0;
  uint32_t columns[OUTAGE_COLUMNS];
  for (; good < n; ++good) {
    (void)unpackOutageRow(rows.data() + good * OUTAGE_ROW_SIZE, OUTAGE_ROW_SIZE, columns);
    uint32_t service = columns[OutageService], time = columns[OutageTime];
    bool after = time < cursorTime_ ||
                 (time == cursorTime_ && service != cursorService_ && !servicesAtCursor_.contains(service));
    if (!after) {
      pageError_ = formatString(
          "the page's row %u (service %u, time %u) does not come after the last row read (service %u, time "
          "%u)",
          good + 1, service, time, cursorService_, cursorTime_);
      break;
    }
    // The set holds only the other services of the cursor's time: rows of distinct times, the
    // usual page, cost no set node each.
    if (time < cursorTime_) {
      if (!servicesAtCursor_.empty())
        servicesAtCursor_.clear();
    } else {
      servicesAtCursor_.insert(cursorService_);
    }
    cursorService_ = service;
    cursorTime_ = time;
  }
  // Each page continues strictly after the last row received, so its rows are new; notices held
  // meanwhile come after the last page and are merged there.
  if (good == n) {
    quietly([&] { DBRecordEnum::addRows(rows); });
    return;
  }
  ob::bytes taken(rows.data(), rows.data() + good * OUTAGE_ROW_SIZE);
  quietly([&] { DBRecordEnum::addRows(taken); });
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
