// ChartRecordTable: sorted rows, the reload into pending rows, and the notices of the server.
#include "drawing/chart/ChartRecordTable.h"

#include <algorithm>

#include "base/Text.h"
#include "message/Ids.h"
#include "runtime/Ostream.h"

namespace {

bool keyLess(ChartRecord const& a, ChartRecord const& b) {
  return a.key() < b.key();
}

// Sorts by key and keeps the first of rows with equal keys.
void sortUnique(vector<ChartRecord>& rows) {
  std::stable_sort(rows.begin(), rows.end(), keyLess);
  ChartRecord* end = std::unique(rows.begin(), rows.end(), [](ChartRecord const& a, ChartRecord const& b) {
    return a.key() == b.key();
  });
  rows.erase(end, rows.end());
}

}  // namespace

// A table is filled by a fetch from the start: notices held during that first fetch belong to
// the rows it reads, and were lost when they went to the rows the fetch's end then replaced.
ChartRecordTable::ChartRecordTable() : reloading_(true), notifier_(new Dependee) {}

string ChartRecordTable::logPrefix() const {
  return "ChartRecordTable: ";
}

bool ChartRecordTable::accepts(ChartRecord const&) {
  return true;
}

int ChartRecordTable::search(vector<ChartRecord> const& rows, uint64_t key) {
  ChartRecord const* it = std::upper_bound(rows.begin(), rows.end(), key,
                                           [](uint64_t k, ChartRecord const& r) { return k < r.key(); });
  return int(it - rows.begin()) - 1;
}

bool ChartRecordTable::split(ob::bytes const& bytes, char const* what, vector<ChartRecord>& out) {
  out.clear();
  if (bytes.size() % CHART_RECORD_SIZE != 0) {
    cout << logPrefix()
         << formatString("%s of %u bytes is not a multiple of %u: dropped", what, bytes.size(),
                         CHART_RECORD_SIZE)
         << '\n';
    return false;
  }
  out.reserve(bytes.size() / CHART_RECORD_SIZE);
  unsigned foreign = 0;
  for (unsigned at = 0; at < bytes.size(); at += CHART_RECORD_SIZE) {
    ChartRecord r;
    std::copy(bytes.begin() + at, bytes.begin() + at + CHART_RECORD_SIZE, r.bytes);
    if (accepts(r))
      out.push_back(r);
    else
      ++foreign;
  }
  if (foreign)
    cout << logPrefix() << formatString("%s: %u rows of another source dropped", what, foreign) << '\n';
  return true;
}

unsigned ChartRecordTable::insert(vector<ChartRecord>& rows, ChartRecord const& row, bool& replaced) {
  replaced = false;
  // The newest row, the usual addition, is found at the end without a search.
  if (rows.empty() || rows.back().key() < row.key()) {
    rows.push_back(row);
    return rows.size() - 1;
  }
  int at = search(rows, row.key());
  if (at >= 0 && rows[at].key() == row.key()) {
    rows[at] = row;
    replaced = true;
    return unsigned(at);
  }
  rows.insert(rows.begin() + (at + 1), row);
  return unsigned(at + 1);
}

int ChartRecordTable::searchRows(uint64_t key) const {
  uint64_t const* it = std::upper_bound(keys_.begin(), keys_.end(), key);
  return int(it - keys_.begin()) - 1;
}

void ChartRecordTable::fire(uint32_t command, ChartRecord const& row) {
  ChartRowsEvent event(command, ob::bytes(row.bytes, row.bytes + CHART_RECORD_SIZE));
  notifier_->fire(&event);
}

void ChartRecordTable::onReset() {
  pageError_ = string();
  pending_.clear();
  pendingSorted_ = true;
  reloading_ = true;
}

void ChartRecordTable::onRowsFetched(ob::bytes const& bytes) {
  pageError_ = string();
  vector<ChartRecord> page;
  if (!split(bytes, "page", page))
    return;
  // A page holds rows older than every row read before it (the fetch asked for those): a server
  // that answered the same rows again with one older row at the end moved the read on by one
  // second per page, some 1.7 billion fetches, and each page's rows were added again. Such rows
  // are not taken and the read ends.
  uint64_t limit = pending_.empty() ? uint64_t(1) << 32 : pendingOldest_;
  unsigned stale = 0;
  uint32_t firstStale = 0;
  // Pages come newest first; they are sorted once, when the rows are next searched or the read
  // ends, instead of each being put in front of the older ones.
  for (ChartRecord const& r : page) {
    if (r.time() >= limit) {
      if (stale++ == 0)
        firstStale = r.time();
      continue;
    }
    if (pending_.empty() || r.time() < pendingOldest_)
      pendingOldest_ = r.time();
    if (!pending_.empty() && !keyLess(pending_.back(), r))
      pendingSorted_ = false;
    pending_.push_back(r);
  }
  if (stale)
    pageError_ = formatString(
        "%u rows of the page (the first at time %u) are not older than the rows read (time %llu)", stale,
        firstStale, (unsigned long long)limit);
}

bool ChartRecordTable::oldestPendingTime(uint32_t& time) const {
  if (pending_.empty())
    return false;
  time = pendingSorted_ ? pending_.front().time() : pendingOldest_;
  return true;
}

void ChartRecordTable::sortPending() {
  if (pendingSorted_)
    return;
  sortUnique(pending_);
  pendingSorted_ = true;
}

void ChartRecordTable::onRowsAdded(ob::bytes const& bytes) {
  vector<ChartRecord> rows;
  if (!split(bytes, "addition", rows))
    return;
  for (ChartRecord const& r : rows) {
    bool replaced;
    if (reloading_) {
      sortPending();
      (void)insert(pending_, r, replaced);
    } else {
      unsigned at = insert(rows_, r, replaced);
      if (!replaced)
        keys_.insert(keys_.begin() + at, r.key());
      fire(ob::CMD_ADDOBJ, r);
    }
  }
}

void ChartRecordTable::onRowsChanged(ob::bytes const& bytes) {
  vector<ChartRecord> rows;
  if (!split(bytes, "change", rows))
    return;
  for (ChartRecord const& r : rows) {
    if (reloading_)
      sortPending();
    vector<ChartRecord>& target = reloading_ ? pending_ : rows_;
    // Only the row with this very key changes: a notice for a row not held used to overwrite
    // the next older row (another time) with this row's time and value.
    int at = search(target, r.key());
    if (at < 0 || target[at].key() != r.key())
      continue;
    target[at] = r;
    if (!reloading_)
      fire(ob::CMD_SETOBJ, r);
  }
}

void ChartRecordTable::onRowsRemoved(ob::bytes const& bytes) {
  vector<ChartRecord> rows;
  if (!split(bytes, "removal", rows))
    return;
  for (ChartRecord const& r : rows) {
    if (reloading_)
      sortPending();
    vector<ChartRecord>& target = reloading_ ? pending_ : rows_;
    // As for a change: a removal of a row not held used to take the next older row away.
    int at = search(target, r.key());
    if (at < 0 || target[at].key() != r.key())
      continue;
    target.erase(target.begin() + at);
    if (!reloading_) {
      keys_.erase(keys_.begin() + at);
      fire(ob::CMD_REMOVEOBJ, r);
    }
  }
}

void ChartRecordTable::onFetchComplete() {
  sortPending();
  rows_.swap(pending_);
  pending_ = vector<ChartRecord>();
  keys_.clear();
  keys_.reserve(rows_.size());
  for (ChartRecord const& r : rows_)
    keys_.push_back(r.key());
  pendingSorted_ = true;
  reloading_ = false;
  ChartRowsEvent event(loadedCommand, ob::bytes());
  notifier_->fire(&event);
}

string SourceRecordTable::queryText() {
  return "bySourceID";
}

vector<uint32_t> SourceRecordTable::subscribeArgs() {
  return {source_, 0, 0, 1};
}

vector<uint32_t> SourceRecordTable::fetchArgs() {
  // The oldest time of the rows read so far; the rows of a page may have come in any order.
  uint32_t oldest = 0;
  if (!oldestPendingTime(oldest))
    return {source_, 0, 0, 1};
  return {source_, 0, oldest, 0};
}

bool SourceRecordTable::accepts(ChartRecord const& row) {
  return row.source() == source_;
}

string SourceRecordTable::logPrefix() const {
  return formatString("SourceRecordTable(%u): ", source_);
}
