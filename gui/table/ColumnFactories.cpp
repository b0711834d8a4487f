// The column factories: each picks the convertor and the alignment of one kind of field.
#include "gui/table/ColumnFactories.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueConvertors.h"

// Named rather than anonymous: the library compiles in unity batches.
namespace column_factories {

// The largest uint32_t, 4294967295; together with 0 it spans every value of a 32-bit field.
constexpr uint32_t allBits = 0xFFFFFFFFu;
// createFieldColumn and createOptionalColumn have a parameter of this name that hides the
// constant, so there the caller's choice counts.
constexpr bool leftAligned = true;
constexpr bool rightAligned = false;

// The alignment comes last here but first in the FieldColumnValue constructor. The null stands in
// the place of the full convertor, so columns built this way have only the one.
ColumnValue* plainColumn(MemberAccess access, IConvertor* convertor, bool left) {
  return new FieldColumnValue(left, access, convertor, nullptr);
}

// The counterpart of plainColumn for fields that may hold no value; it passes no tooltip function,
// unlike createOptionalFieldColumn.
ColumnValue* optionalColumn(MemberAccess access, IConvertor* convertor, bool left) {
  return new OptionalFieldColumnValue(left, access, convertor, nullptr);
}

IConvertor* signedConvertor() {
  // The lower limit is written as a subtraction because 2147483648 does not fit an int, so
  // -2147483648 would not be an int literal.
  return newIntRangeConvertor(-2147483647 - 1, 2147483647, 2147483647);
}

}  // namespace column_factories

using namespace column_factories;

ColumnValue* createFieldColumn(MemberAccess access, IConvertor* convertor, IConvertor* fullConvertor,
                               bool leftAligned) {
  // The general form of plainColumn: the caller supplies both convertors and the alignment.
  return new FieldColumnValue(leftAligned, access, convertor, fullConvertor);
}

ColumnValue* createTextColumn(MemberAccess access) {
  return plainColumn(access, newTextConvertor(0, allBits), leftAligned);
}

ColumnValue* createStringListColumn(MemberAccess access) {
  return plainColumn(access, newStringListConvertor(), leftAligned);
}

ColumnValue* createIntegerColumn(MemberAccess access, int base) {
  // The limits match those in createOptionalIntegerColumn and createIntegerListColumn; change them
  // together if the columns are to show numbers alike.
  return plainColumn(access, newIntegerConvertor(base, 0, allBits, allBits), rightAligned);
}

ColumnValue* createU64Column(MemberAccess access) {
  return plainColumn(access, newU64Convertor(), rightAligned);
}

ColumnValue* createSignedColumn(MemberAccess access) {
  // signedConvertor is shared with the optional and the bar column, so all three use the same
  // limits.
  return plainColumn(access, signedConvertor(), rightAligned);
}

ColumnValue* createFixedPointColumn(MemberAccess access, uint32_t divisor) {
  return plainColumn(access, newFixedPointConvertor(divisor), rightAligned);
}

ColumnValue* createRangeColumn(MemberAccess access, int base) {
  return plainColumn(access, newRangeConvertor(base, 0, allBits), rightAligned);
}

ColumnValue* createNumberListColumn(MemberAccess access, uint32_t minCount) {
  // Left-aligned, although the single-number columns align right.
  return plainColumn(access, newNumberListConvertor(minCount, allBits, 10, 0, allBits), leftAligned);
}

ColumnValue* createYesNoColumn(MemberAccess access) {
  // The same convertor as in createNoYesColumn with the texts swapped, so the two columns show
  // opposite words for the same flag.
  return plainColumn(access, newBoolConvertor("yes", "no"), leftAligned);
}

ColumnValue* createNoYesColumn(MemberAccess access) {
  return plainColumn(access, newBoolConvertor("no", "yes"), leftAligned);
}

ColumnValue* createMarkColumn(MemberAccess access) {
  // One of the two texts is empty, so the cell stays blank for one state of the flag.
  return plainColumn(access, newBoolConvertor("!", ""), leftAligned);
}

ColumnValue* createMacAddressColumn(MemberAccess access) {
  return plainColumn(access, newMacAddressConvertor(), leftAligned);
}

ColumnValue* createIpAddressColumn(MemberAccess access) {
  return plainColumn(access, newIpAddressConvertor(true), leftAligned);
}

ColumnValue* createNetworkAddressColumn(MemberAccess access) {
  return plainColumn(access, newNetworkAddressConvertor(true, true), leftAligned);
}

ColumnValue* createAddressRangeColumn(MemberAccess access) {
  return plainColumn(access, newAddressRangeConvertor(true, true), leftAligned);
}

ColumnValue* createAddressPortColumn(MemberAccess access) {
  return plainColumn(access, newAddressPortConvertor(), leftAligned);
}

ColumnValue* createTimeIntervalColumn(MemberAccess access, uint32_t precision) {
  // The precision is the caller's choice here, while createOptionalTimeIntervalColumn fixes it at
  // 1.
  return plainColumn(access, newTimeIntervalConvertor(0, allBits, precision), rightAligned);
}

ColumnValue* createNameArrayColumn(MemberAccess access, char const* const* names) {
  // The array is first turned into an enum, so this differs from createEnumColumn only in where
  // the entries come from. The array needs its null end, as no length is passed.
  return plainColumn(access, newSelectionConvertor(getStringArrayEnum(names)), leftAligned);
}

ColumnValue* createMapEntryColumn(MemberAccess access, MapEntry const* entries) {
  // Takes the same path as createNameArrayColumn, with map entries as the source.
  return plainColumn(access, newSelectionConvertor(getMapEntryEnum(entries)), leftAligned);
}

ColumnValue* createEnumColumn(MemberAccess access, IEnum* entries) {
  return plainColumn(access, newSelectionConvertor(entries), leftAligned);
}

ColumnValue* createEnumNumberColumn(MemberAccess access, IEnum* entries) {
  // Base 10 with the full 32-bit range, the same as in the optional variant.
  return plainColumn(access, newEnumNumberConvertor(entries, 10, 0, allBits), leftAligned);
}

ColumnValue* createNumberNameColumn(MemberAccess access, IEnum* entries) {
  return plainColumn(access, newNumberWithNameConvertor(entries), leftAligned);
}

ColumnValue* createNameArrayFlagsColumn(MemberAccess access, char const* const* names) {
  // Takes its entries as createNameArrayColumn does, but the flags convertor replaces the
  // selection convertor. The two flags factories below differ from this one only in the source of
  // the entries.
  return plainColumn(access, newFlagsConvertor(getStringArrayEnum(names)), leftAligned);
}

ColumnValue* createMapEntryFlagsColumn(MemberAccess access, MapEntry const* entries) {
  return plainColumn(access, newFlagsConvertor(getMapEntryEnum(entries)), leftAligned);
}

ColumnValue* createEnumFlagsColumn(MemberAccess access, IEnum* entries) {
  return plainColumn(access, newFlagsConvertor(entries), leftAligned);
}

ColumnValue* createBitrateColumn(MemberAccess access) {
  return plainColumn(access, newBitrateConvertor(), rightAligned);
}

ColumnValue* createBitrate64Column(MemberAccess access) {
  return plainColumn(access, newBitrate64Convertor(), rightAligned);
}

ColumnValue* createAddressOrNameColumn(PartAccess address, PartAccess id, IEnum* entries) {
  // The null access hands the convertor the whole row, from which address and id each reach their
  // own part. Each part is paired with the convertor that follows it, so the order of the four
  // arguments matters.
  return plainColumn(
      nullptr, newEitherConvertor(address, newIpAddressConvertor(true), id, newSelectionConvertor(entries)),
      leftAligned);
}

ColumnValue* createListColumn(MemberAccess access, IConvertor* element) {
  // The adapter reads the field as a list of 32-bit values and element converts the single ones,
  // so the field has to be such a list whatever element is passed.
  return plainColumn(access, newListConvertor(newU32ListAdapter(), element, false, false, false),
                     leftAligned);
}

ColumnValue* createIntegerListColumn(MemberAccess access) {
  // Numbers are decimal here; for another base, pass a different integer convertor to
  // createListColumn.
  return createListColumn(access, newIntegerConvertor(10, 0, allBits, allBits));
}

ColumnValue* createAddressListColumn(MemberAccess access) {
  return createListColumn(access, newIpAddressConvertor(true));
}

ColumnValue* createRangeListColumn(MemberAccess access) {
  // Does not go through createListColumn, because a range is a pair of values and needs the pair
  // adapter. Adapter and element convertor have to agree on the element type.
  return plainColumn(
      access,
      newListConvertor(newU32PairListAdapter(), newRangeConvertor(10, 0, allBits), false, false, false),
      leftAligned);
}

ColumnValue* createOptionalFieldColumn(MemberAccess access, IConvertor* convertor, IConvertor* fullConvertor,
                                       FieldTooltip tooltipFunction, void* tooltipArgument) {
  // The one factory here that passes on a tooltip function and its argument. Its alignment is
  // fixed to the left; createOptionalColumn leaves that to the caller but takes no tooltip.
  return new OptionalFieldColumnValue(leftAligned, access, convertor, fullConvertor, tooltipFunction,
                                      tooltipArgument);
}

ColumnValue* createOptionalColumn(MemberAccess access, IConvertor* convertor, IConvertor* fullConvertor,
                                  bool leftAligned) {
  // leftAligned is the parameter here, not the constant of the same name.
  return new OptionalFieldColumnValue(leftAligned, access, convertor, fullConvertor);
}

ColumnValue* createOptionalTextColumn(MemberAccess access) {
  return optionalColumn(access, newTextConvertor(0, allBits), leftAligned);
}

ColumnValue* createOptionalIntegerColumn(MemberAccess access, int base) {
  return optionalColumn(access, newIntegerConvertor(base, 0, allBits, allBits), rightAligned);
}

ColumnValue* createOptionalU64Column(MemberAccess access) {
  return optionalColumn(access, newU64Convertor(), rightAligned);
}

ColumnValue* createOptionalSignedColumn(MemberAccess access) {
  return optionalColumn(access, signedConvertor(), rightAligned);
}

ColumnValue* createOptionalFixedPointColumn(MemberAccess access, uint32_t divisor) {
  return optionalColumn(access, newFixedPointConvertor(divisor), rightAligned);
}

ColumnValue* createOptionalMacAddressColumn(MemberAccess access) {
  return optionalColumn(access, newMacAddressConvertor(), leftAligned);
}

ColumnValue* createOptionalIpAddressColumn(MemberAccess access) {
  return optionalColumn(access, newIpAddressConvertor(true), leftAligned);
}

ColumnValue* createOptionalAddressPortColumn(MemberAccess access) {
  return optionalColumn(access, newAddressPortConvertor(), leftAligned);
}

ColumnValue* createOptionalNetworkAddressColumn(MemberAccess access) {
  return optionalColumn(access, newNetworkAddressConvertor(true, true), leftAligned);
}

ColumnValue* createOptionalTimeIntervalColumn(MemberAccess access) {
  // The last argument is the precision, fixed at 1.
  return optionalColumn(access, newTimeIntervalConvertor(0, allBits, 1), rightAligned);
}

ColumnValue* createOptionalEnumColumn(MemberAccess access, IEnum* entries) {
  return optionalColumn(access, newSelectionConvertor(entries), leftAligned);
}

ColumnValue* createOptionalEnumNumberColumn(MemberAccess access, IEnum* entries) {
  return optionalColumn(access, newEnumNumberConvertor(entries, 10, 0, allBits), leftAligned);
}

ColumnValue* createOptionalBitrateColumn(MemberAccess access) {
  // Aligned left, whereas createBitrateColumn aligns right.
  return optionalColumn(access, newBitrateConvertor(), leftAligned);
}

ColumnValue* createFlagsColumn(IEnum* source) {
  // Takes no member access: the column is built from the source alone.
  return new FlagsColumnValue(source);
}

ColumnValue* createBarColumn(MemberAccess access, uint32_t divisor, int addend, uint32_t maximum) {
  // With divisor 1 the signed convertor is used; divisor 10 gives newFixedPointConvertor(10). The
  // divisor goes to the convertor only, so BarColumnValue receives addend and maximum without it.
  IConvertor* convertor = divisor == 1 ? signedConvertor() : newFixedPointConvertor(divisor);
  return new BarColumnValue(access, convertor, addend, maximum);
}

ColumnValue* createGatedColumn(MemberAccess flag, IColumnValue* inner) {
  // Wraps a finished column value, so the convertor and alignment are chosen when inner is built.
  return new GatedColumnValue(flag, inner);
}

ColumnValue* createJoinedColumn(IColumnValue* first, IColumnValue* second, string const& separator) {
  return new JoinedColumnValue(first, second, separator);
}

ColumnValue* createSortModeButton(bool const* strictOrder) {
  // The pointer is handed on rather than the current value, so the bool has to stay valid for as
  // long as the button may read it.
  return new SortModeButton(strictOrder);
}
