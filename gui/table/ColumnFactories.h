// The factories with which object lists build their columns, one per kind of field. Each returns
// a new value (count 0) for Table::addColumn. The first argument names the field shown: a typed
// accessor of the row's member (memberAccess<&Device::name>()), or null where the convertor works
// on the whole row object.
#pragma once

#include <cstdint>

#include "common/convert/CombinedConvertors.h"
#include "common/object/ArrayEnum.h"
#include "gui/table/ColumnValues.h"

[[nodiscard]] ColumnValue* createFieldColumn(MemberAccess field, IConvertor* convertor,
                                             IConvertor* fullConvertor, bool leftAligned);
[[nodiscard]] ColumnValue* createTextColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createStringListColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createIntegerColumn(MemberAccess field, int base);
[[nodiscard]] ColumnValue* createU64Column(MemberAccess field);
[[nodiscard]] ColumnValue* createSignedColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createFixedPointColumn(MemberAccess field, uint32_t divisor);
[[nodiscard]] ColumnValue* createRangeColumn(MemberAccess field, int base);
[[nodiscard]] ColumnValue* createNumberListColumn(MemberAccess field, uint32_t minCount);
[[nodiscard]] ColumnValue* createYesNoColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createNoYesColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createMarkColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createMacAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createIpAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createNetworkAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createAddressRangeColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createAddressPortColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createTimeIntervalColumn(MemberAccess field, uint32_t precision);
// names ends with a null entry.
[[nodiscard]] ColumnValue* createNameArrayColumn(MemberAccess field, char const* const* names);
[[nodiscard]] ColumnValue* createMapEntryColumn(MemberAccess field, MapEntry const* entries);
[[nodiscard]] ColumnValue* createEnumColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createEnumNumberColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createNumberNameColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createNameArrayFlagsColumn(MemberAccess field, char const* const* names);
[[nodiscard]] ColumnValue* createMapEntryFlagsColumn(MemberAccess field, MapEntry const* entries);
[[nodiscard]] ColumnValue* createEnumFlagsColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createBitrateColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createBitrate64Column(MemberAccess field);
// The address when it is set, else the name of the entry whose id the row holds. Both parts are
// reached from the row object (the column has no single field).
[[nodiscard]] ColumnValue* createAddressOrNameColumn(PartAccess address, PartAccess id, IEnum* entries);
[[nodiscard]] ColumnValue* createListColumn(MemberAccess field, IConvertor* element);
[[nodiscard]] ColumnValue* createIntegerListColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createAddressListColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createRangeListColumn(MemberAccess field);

// Optional columns leave the cell empty while the field holds no value.
[[nodiscard]] ColumnValue* createOptionalFieldColumn(MemberAccess field, IConvertor* convertor,
                                                     IConvertor* fullConvertor, FieldTooltip tooltipFunction,
                                                     void* tooltipArgument);
[[nodiscard]] ColumnValue* createOptionalColumn(MemberAccess field, IConvertor* convertor,
                                                IConvertor* fullConvertor, bool leftAligned);
[[nodiscard]] ColumnValue* createOptionalTextColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalIntegerColumn(MemberAccess field, int base);
[[nodiscard]] ColumnValue* createOptionalU64Column(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalSignedColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalFixedPointColumn(MemberAccess field, uint32_t divisor);
[[nodiscard]] ColumnValue* createOptionalMacAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalIpAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalAddressPortColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalNetworkAddressColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalTimeIntervalColumn(MemberAccess field);
[[nodiscard]] ColumnValue* createOptionalEnumColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createOptionalEnumNumberColumn(MemberAccess field, IEnum* entries);
[[nodiscard]] ColumnValue* createOptionalBitrateColumn(MemberAccess field);

[[nodiscard]] ColumnValue* createFlagsColumn(IEnum* source);
// A divisor of 1 shows the number as a signed integer, any other as fixed point.
[[nodiscard]] ColumnValue* createBarColumn(MemberAccess field, uint32_t divisor, int addend,
                                           uint32_t maximum);
// flag is a bool member of the row.
[[nodiscard]] ColumnValue* createGatedColumn(MemberAccess flag, IColumnValue* inner);
[[nodiscard]] ColumnValue* createJoinedColumn(IColumnValue* first, IColumnValue* second,
                                              string const& separator);
[[nodiscard]] ColumnValue* createSortModeButton(bool const* strictOrder);
