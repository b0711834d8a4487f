// The default convertor of each value type code, and the dictionary's named convertors: the list,
// selection, interval, bitrate, OID and file-data kinds that particular fields are made with.
#include "common/object/DefaultConvertors.h"

#include <cstdlib>
#include <cstring>

#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/ArrayEnum.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueCodes.h"
#include "common/object/ValueConvertors.h"
#include "common/snmp/OidConvertor.h"
#include "runtime/Map.h"

namespace {

IConvertor* plainList(IListAdapter* adapter, IConvertor* element) {
  return newListConvertor(adapter, element, false, false, false);
}

IConvertor* u32Convertor() {
  return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
}

constexpr char selectionPrefix[] = "SelectionConvertor of ";

// The records of a selection note: `<id> "<name>", <id> "<name>", ...`, ids decimal with -1 for
// 0xFFFFFFFF. Null when the note does not read that way. The array and its names are kept for the
// run: the cached enumeration of an array is keyed by its address.
MapEntry const* readSelectionNote(char const* list) {
  vector<MapEntry> records;
  char const* p = list;
  while (*p) {
    char* end = nullptr;
    long id = std::strtol(p, &end, 10);
    if (end == p || end[0] != ' ' || end[1] != '"')
      return nullptr;
    char const* name = end + 2;
    char const* close = std::strchr(name, '"');
    if (!close)
      return nullptr;
    char* copy = static_cast<char*>(std::malloc(size_t(close - name) + 1));
    std::memcpy(copy, name, size_t(close - name));
    copy[close - name] = 0;
    records.push_back(MapEntry{uint32_t(id), copy});
    p = close + 1;
    if (*p == ',' && p[1] == ' ')
      p += 2;
    else if (*p)
      return nullptr;
  }
  if (records.empty())
    return nullptr;
  records.push_back(MapEntry{0, nullptr});
  auto* array = static_cast<MapEntry*>(std::malloc(sizeof(MapEntry) * records.size()));
  std::memcpy(array, records.data(), sizeof(MapEntry) * records.size());
  return array;
}

// Several fields name the same selection: one array, hence one enumeration, per note text.
IEnum* selectionEnum(char const* list) {
  // Never destroyed, like the arrays it keeps: the enumerations made of them outlive any exit path.
  static auto& arrays = *new map<string, MapEntry const*>;
  MapEntry const*& array = arrays[string(list)];
  if (!array)
    array = readSelectionNote(list);
  return array ? getMapEntryEnum(array) : nullptr;
}

}  // namespace

IConvertor* defaultConvertor(uint32_t typeCode) {
  switch (typeCode) {
    case vt::boolean:
      return newBoolConvertor("yes", "no");
    case vt::u32:
      return u32Convertor();
    case vt::u64:
      return newU64Convertor();
    case vt::text:
      return newTextConvertor(0, 0xFFFFFFFF);
    case vt::raw:
      return newRawConvertor();
    case vt::u32List:
      return plainList(newU32ListAdapter(), u32Convertor());
    case vt::u64List:
      return plainList(newU64ListAdapter(), newU64Convertor());
    case vt::textList:
      return plainList(newStringListAdapter(), newTextConvertor(0, 0xFFFFFFFF));
    case vt::id:
      return newIdConvertor();
    case vt::color:
      return newColorConvertor();
    case vt::time:
      return newDateConvertor();
    case vt::ipv4:
      return newIpAddressConvertor(true);
    case vt::ipv4Range:
      return newAddressRangeConvertor(true, true);
    case vt::ipv4List:
      return plainList(newU32ListAdapter(), newIpAddressConvertor(true));
    case vt::ipv6:
      return newIpv6AddressConvertor();
    case vt::object:
      return newObjectPointerConvertor();
    case vt::objectList:
      return newObjectVectorConvertor();
    default:
      return nullptr;
  }
}

IConvertor* convertorForNote(char const* note) {
  if (!*note)
    return nullptr;
  if (std::strncmp(note, selectionPrefix, sizeof selectionPrefix - 1) == 0) {
    IEnum* entries = selectionEnum(note + sizeof selectionPrefix - 1);
    return entries ? newSelectionConvertor(entries) : nullptr;
  }
  if (std::strcmp(note, "ListConvertor(U32ListAdapter, ColorConvertor)") == 0)
    return plainList(newU32ListAdapter(), newColorConvertor());
  if (std::strcmp(note, "ListConvertor(FixedSizeListAdapter(6), MacAddressConvertor)") == 0)
    return plainList(newFixedSizeListAdapter(6), newMacAddressConvertor());
  if (std::strcmp(note, "ListConvertor(U32PairListAdapter, NetworkAddressConvertor(true, true))") == 0)
    return plainList(newU32PairListAdapter(), newNetworkAddressConvertor(true, true));
  if (std::strcmp(note, "ListConvertor(U32PairListAdapter, AddressRangeConvertor(true, true))") == 0)
    return plainList(newU32PairListAdapter(), newAddressRangeConvertor(true, true));
  if (std::strcmp(note, "OidConvertor(no MIB enumeration)") == 0)
    return newOidConvertor(nullptr);
  if (std::strcmp(note, "FileDataConvertor") == 0)
    return newFileDataConvertor();
  if (std::strcmp(note, "Bitrate64Convertor") == 0)
    return newBitrate64Convertor();
  if (std::strcmp(note, "TimeIntervalConvertor(0, 0xFFFFFFFF, 1)") == 0)
    return newTimeIntervalConvertor(0, 0xFFFFFFFF, 1);
  return nullptr;
}
