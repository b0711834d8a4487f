// Place keys: a refresh tells the table of every row again, most often with the sort value as it
// was. Each row notes the order key of the value it was placed by; a change that leaves that key
// as it was leaves the row's place as it was, without a comparison with its neighbours, whose
// objects a long list has long since let out of the cache.
//
// A noted key is always the key of the row's current value: every change the table is told of
// notes the key again or forgets it, and a row that changes while it is not shown forgets it.
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"

bool Table::syncPlaceKey() const {
  if (strict_ || sortKeys_.size() != 1)
    return false;
  IColumnValue* value = columns_->at(sortKeys_[0].column)->value();
  if (value != placeKeyValue_.get()) {
    // The keys the rows hold were taken from another column's values.
    rows_.forEach([](TableRow* row) { row->placeKeyKnown = false; });
    placeKeyValue_ = value;
    auto* field = dynamic_cast<FieldColumnValue*>(value);
    placeKeyConvertor_ = field ? field->convertor() : nullptr;
    placeKeyAccess_ = field ? field->fieldAccess() : nullptr;
  }
  return placeKeyConvertor_ != nullptr;
}

bool Table::placeKeyOf(TableRow* row, OrderKey* key) const {
  return syncPlaceKey() && placeKeyConvertor_->orderKey(fieldOf(placeKeyAccess_, row->object), key) &&
         key->whole;
}

void Table::notePlaceKey(TableRow* row) const {
  OrderKey key;
  row->placeKeyKnown = placeKeyOf(row, &key);
  row->placeKeyHigh = key.high;
  row->placeKeyLow = key.low;
}

bool Table::samePlaceKey(TableRow* row) const {
  OrderKey key;
  // placeKeyOf first: a sort changed since the row noted its key forgets it.
  return placeKeyOf(row, &key) && row->placeKeyKnown && key.high == row->placeKeyHigh &&
         key.low == row->placeKeyLow;
}
