// DBRecordEnum: the rows of one outage table kept as an object enumeration of OutageRecords, fed by
// a DBMirror. Rows get the client's own ids (1, 2, 3, ... in arrival order); a change or removal
// notice names its row by the first and fourth columns. Subclasses give the query and its
// arguments. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/db/IDBTableListener.h"
#include "common/db/OutageRecord.h"
#include "common/mirror/ObjectEnum.h"
#include "runtime/Map.h"

class DBRecordEnum : public ObjectEnum, public IDBTableListener {
 public:
  DBRecordEnum();

  // One object, counted once, whichever base it is reached through.
  void addRef() override { ObjectEnum::addRef(); }
  void release() override { ObjectEnum::release(); }
  void* getInterface(uint32_t id) override { return ObjectEnum::getInterface(id); }

  // The packed size of the key record (24).
  uint32_t rowSize() override;
  // Every row leaves (with no id), then the reset event.
  void onReset() override;
  // Through the virtual addRows.
  void onRowsFetched(ob::bytes const& rows) override;
  // This class's own addRows, whatever a subclass made of it.
  void onRowsAdded(ob::bytes const& rows) override;
  // Each whole row of the notice updates the held row it names, with a changed event.
  void onRowsChanged(ob::bytes const& rows) override;
  // Each whole row of the notice takes the held row it names away, with a removed event first.
  void onRowsRemoved(ob::bytes const& rows) override;
  void onFetchComplete() override {}

  // A new OutageRecord for each whole 24-byte row, numbered after the largest id held, with an
  // added event each; a shorter tail is ignored.
  virtual void addRows(ob::bytes const& rows);

  // The held row whose first and fourth columns equal those of the 24 bytes at row (the first
  // in id order), or null.
  OutageRecord* findRow(uint8_t const* row);

 protected:
  ~DBRecordEnum() override;

 private:
  // A row's place in the index: its first and fourth columns, then its id, so that the first
  // entry of a key is the row walking order meets first.
  struct RowKey {
    uint32_t first;
    uint32_t fourth;
    uint32_t id;
    bool operator<(RowKey const& o) const {
      if (first != o.first)
        return first < o.first;
      return fourth != o.fourth ? fourth < o.fourth : id < o.id;
    }
  };
  static RowKey keyOf(OutageRecord const* record) {
    return RowKey{record->columns[0], record->columns[3], record->getId()};
  }

  // The record the row keys are read into.
  ref_ptr<OutageRecord> key_;
  // Every held row by its key: a change or removal notice finds its row without a walk over the
  // whole table. A matched row keeps its key (the notice that changes it carries the same first
  // and fourth columns), so only additions, removals and resets touch the index.
  map<RowKey, OutageRecord*> index_;
};
