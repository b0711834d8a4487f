// DBRecordEnum: outage rows as enumeration objects.
#include "common/db/DBRecordEnum.h"

DBRecordEnum::DBRecordEnum() : key_(new OutageRecord) {}

DBRecordEnum::~DBRecordEnum() {
  index_.clear();
  key_ = nullptr;
}

uint32_t DBRecordEnum::rowSize() {
  return key_->packedSize();
}

void DBRecordEnum::onReset() {
  index_.clear();
  clear();
  fire(enum_change::reset, nullptr);
}

void DBRecordEnum::onRowsFetched(ob::bytes const& rows) {
  addRows(rows);
}

void DBRecordEnum::onRowsAdded(ob::bytes const& rows) {
  DBRecordEnum::addRows(rows);
}

void DBRecordEnum::addRows(ob::bytes const& rows) {
  uint32_t n = wholeOutageRows(rows.size());
  for (uint32_t i = 0; i < n; ++i) {
    BaseObject* last = prev(nullptr);
    uint32_t id = last ? last->getId() + 1 : 1;
    if (id == BaseObject::noId)
      return;  // the numbering is used up; 0xFFFFFFFF means "no id" and cannot name a row
    ref_ptr<OutageRecord> record = new OutageRecord;
    (void)record->fromBytes(rows.data() + i * OUTAGE_ROW_SIZE, OUTAGE_ROW_SIZE);
    record->setId(id);
    insert(record);
    index_.insert(keyOf(record), record.get());
    fire(enum_change::added, record);
  }
}

OutageRecord* DBRecordEnum::findRow(uint8_t const* row) {
  if (!key_->fromBytes(row, OUTAGE_ROW_SIZE))
    return nullptr;
  auto it = index_.lower_bound(RowKey{key_->columns[0], key_->columns[3], 0});
  if (it == index_.end() || it->key.first != key_->columns[0] || it->key.fourth != key_->columns[3])
    return nullptr;
  return it->value;
}

// A notice may carry several rows back to back: each whole row is applied. Only whole rows are
// read, so a short notice can never name a row through the key of an earlier one.
void DBRecordEnum::onRowsChanged(ob::bytes const& rows) {
  uint32_t n = wholeOutageRows(rows.size());
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t const* row = rows.data() + i * OUTAGE_ROW_SIZE;
    if (OutageRecord* match = findRow(row)) {
      ref_ptr<OutageRecord> keep(match);
      (void)match->fromBytes(row, OUTAGE_ROW_SIZE);
      fire(enum_change::changed, match);
    }
  }
}

void DBRecordEnum::onRowsRemoved(ob::bytes const& rows) {
  uint32_t n = wholeOutageRows(rows.size());
  for (uint32_t i = 0; i < n; ++i) {
    if (OutageRecord* match = findRow(rows.data() + i * OUTAGE_ROW_SIZE)) {
      ref_ptr<OutageRecord> keep(match);
      fire(enum_change::removed, match);
      // A listener may have let go of everything meanwhile; only a row still held is taken out.
      if (find(match->getId()) == match) {
        index_.erase(keyOf(match));
        removeObject(match);
      }
    }
  }
}
