// Table rows: one cell per column, its kind set by the column's field type.
#include "client/snmpwalk/SnmpTableRow.h"

#include "base/Debug.h"
#include "base/Text.h"

// Builds a row whose cells line up by position with the description's columns, each with the kind
// that suits its field's value type. The row holds a reference to the description, since getIface
// hands out the address of the row type inside it.
SnmpTableRow::SnmpTableRow(SnmpTableDescription* description) : description_(description) {
  if (!description)
    return;
  cells_.resize(description->columns.size());
  for (uint32_t i = 0; i < description->columns.size(); ++i) {
    ObjectProperty const* property = description->columns[i].property;
    // The column keeps its cell, left empty, so that later positions do not shift.
    if (!property)
      continue;
    switch (property->typeCode) {
      case 1001:
        cells_[i].kind = SnmpCell::number;
        break;
      case 1013:
        cells_[i].kind = SnmpCell::address;
        break;
      case 1003:
        cells_[i].kind = SnmpCell::counter64;
        break;
      case 1004:
      case 1005:
        cells_[i].kind = SnmpCell::bytes;
        break;
      case 1006:
        cells_[i].kind = SnmpCell::oid;
        break;
      default:
        debugLog(formatString("don't know how to initialize mem: %u", property->typeCode));
        break;
    }
  }
}

SnmpTableRow::~SnmpTableRow() {
  if (!description_)
    return;
  for (uint32_t i = 0; i < description_->columns.size() && i < cells_.size(); ++i) {
    ObjectProperty const* property = description_->columns[i].property;
    // An empty kind under a field is what the constructor leaves for a type code it has no case
    // for.
    if (property && cells_[i].kind == SnmpCell::empty)
      debugLog(formatString("don't know how to uninit mem: %u", property->typeCode));
  }
}

ObjectInterface* SnmpTableRow::getIface() const {
  if (description_)
    return &description_->rowIface;
  return BaseObject::getIface();
}
