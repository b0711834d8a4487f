// The run-time shape of a MIB table: its columns, built from the entry node and its index nodes,
// and the row type whose fields show them. A row keeps one typed cell per column; the fields
// reach the cells through typed accessors.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/ObjectInterface.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/Vector.h"

// The MIB syntax codes ("type" of a MIB node) a table column is shown by.
namespace mib_syntax {
inline constexpr uint32_t objectId = 1;
inline constexpr uint32_t octetString = 2;
inline constexpr uint32_t integer = 3;
inline constexpr uint32_t networkAddress = 4;
inline constexpr uint32_t ipAddress = 5;
inline constexpr uint32_t counter = 6;
inline constexpr uint32_t gauge = 7;
inline constexpr uint32_t timeTicks = 8;
inline constexpr uint32_t opaque = 9;
inline constexpr uint32_t counter64 = 11;
inline constexpr uint32_t unsigned32 = 14;
inline constexpr uint32_t uinteger32 = 15;
inline constexpr uint32_t integer32 = 16;
}  // namespace mib_syntax

// The MIB access code of a node no agent answers for.
inline constexpr uint32_t mibNoAccess = 21;

// More columns than this are left without a field (logged): no MIB table comes near it.
inline constexpr uint32_t snmpMaxTableColumns = 128;

struct SnmpTableColumn {
  ref_ptr<MibNode> node;
  // An index column that is not a column of this entry (inherited through "augments", or an
  // index node that is not the entry's child): its value comes from the row index only.
  bool external = false;
  bool index = false;
  // A readable column of this entry: its value comes from its own bindings.
  bool own = false;
  bool leftAligned = false;
  // The field the column added to the row type; null for an unsupported syntax.
  ObjectProperty* property = nullptr;
};

class SnmpTableDescription final : public RefCounted {
 public:
  SnmpTableDescription();

  // The entry's own or index column whose node's "oid" is the column number (external columns
  // never), or null.
  SnmpTableColumn const* columnByNumber(uint32_t number) const;
  // The position of that column, or -1.
  int columnPosition(uint32_t number) const;

  vector<SnmpTableColumn> columns;
  // The row type: run-time, no factory, type id -1, named after the entry node.
  ObjectInterface rowIface;

 private:
  ~SnmpTableDescription() override = default;
};

// The typed accessor of a cell of a row for a field of the value type code (1001, 1003, 1004,
// 1005, 1006, 1013), or null for another code or a column past snmpMaxTableColumns.
MemberAccess snmpCellAccess(uint32_t column, uint32_t typeCode);
