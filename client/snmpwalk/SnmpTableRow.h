// A row of a MIB table walk: the row index and one typed cell per column of its description.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/snmpwalk/SnmpTableDescription.h"
#include "client/snmpwalk/SnmpTableIndex.h"
#include "common/object/BaseObject.h"
#include "common/snmp/Oid.h"
#include "runtime/Vector.h"

class SnmpTableRow final : public BaseObject {
 public:
  // A row without description: no cells, the plain object type.
  SnmpTableRow() = default;
  // One empty cell per column, of the kind its field's value type keeps.
  explicit SnmpTableRow(SnmpTableDescription* description);

  ObjectInterface* getIface() const override;

  SnmpTableDescription* description() const { return description_.get(); }
  // The cell of a column, or null past the columns.
  SnmpCell* cell(uint32_t column) { return column < cells_.size() ? &cells_[column] : nullptr; }

  Oid index;

 private:
  ~SnmpTableRow() override;

  ref_ptr<SnmpTableDescription> description_;
  vector<SnmpCell> cells_;
};
