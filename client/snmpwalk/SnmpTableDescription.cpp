// The table description's column lookups and the typed cell accessors its fields use.
#include "client/snmpwalk/SnmpTableDescription.h"

#include <utility>

#include "client/snmpwalk/SnmpTableRow.h"

namespace {

enum CellMember : int { cellNumber, cellWide, cellText, cellRaw, cellParts };

// What a field reads when it is given an object that is not a row of this shape: a scratch cell,
// so that no accessor ever points outside an object.
SnmpCell& snmpScratchCell() {
  static SnmpCell* cell = new SnmpCell;
  return *cell;
}

template <uint32_t Column, int Member>
void* snmpCellMember(BaseObject* object) {
  auto* row = dynamic_cast<SnmpTableRow*>(object);
  SnmpCell* cell = row ? row->cell(Column) : nullptr;
  if (!cell)
    cell = &snmpScratchCell();
  switch (Member) {
    case cellNumber:
      return &cell->value;
    case cellWide:
      return &cell->wide;
    case cellText:
      return &cell->text;
    case cellRaw:
      return &cell->raw;
    default:
      return &cell->parts;
  }
}

template <int Member, uint32_t... Columns>
MemberAccess const* snmpAccessTable(std::integer_sequence<uint32_t, Columns...>) {
  static constexpr MemberAccess table[] = {&snmpCellMember<Columns, Member>...};
  return table;
}

template <int Member>
MemberAccess snmpAccessFor(uint32_t column) {
  static MemberAccess const* table =
      snmpAccessTable<Member>(std::make_integer_sequence<uint32_t, snmpMaxTableColumns>());
  return table[column];
}

}  // namespace

SnmpTableDescription::SnmpTableDescription() : rowIface(nullptr, nullptr, 0xFFFFFFFF, nullptr) {}

SnmpTableColumn const* SnmpTableDescription::columnByNumber(uint32_t number) const {
  int at = columnPosition(number);
  return at < 0 ? nullptr : &columns[uint32_t(at)];
}

int SnmpTableDescription::columnPosition(uint32_t number) const {
  // An external column is another entry's node: its "oid" numbers a column of that entry.
  for (uint32_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].external && columns[i].node && columns[i].node->oid == number)
      return int(i);
  }
  return -1;
}

MemberAccess snmpCellAccess(uint32_t column, uint32_t typeCode) {
  if (column >= snmpMaxTableColumns)
    return nullptr;
  switch (typeCode) {
    case 1001:
    case 1013:
      return snmpAccessFor<cellNumber>(column);
    case 1003:
      return snmpAccessFor<cellWide>(column);
    case 1004:
      return snmpAccessFor<cellText>(column);
    case 1005:
      return snmpAccessFor<cellRaw>(column);
    case 1006:
      return snmpAccessFor<cellParts>(column);
    default:
      return nullptr;
  }
}
