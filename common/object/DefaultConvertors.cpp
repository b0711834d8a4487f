// The default convertor of each value type code, and the dictionary's named convertors.
#include "common/object/DefaultConvertors.h"

#include <cstring>

#include "common/convert/AddressConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueCodes.h"
#include "common/object/ValueConvertors.h"

IConvertor* defaultConvertor(uint32_t typeCode) {
  switch (typeCode) {
    case vt::boolean:
      return newBoolConvertor("yes", "no");
    case vt::u32:
      return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    case vt::u64:
      return newU64Convertor();
    case vt::text:
      return newTextConvertor(0, 0xFFFFFFFF);
    case vt::raw:
      return newRawConvertor();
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
  if (std::strcmp(note, "FileDataConvertor") == 0)
    return newFileDataConvertor();
  if (std::strcmp(note, "Bitrate64Convertor") == 0)
    return newBitrate64Convertor();
  if (std::strcmp(note, "TimeIntervalConvertor(0, 0xFFFFFFFF, 1)") == 0)
    return newTimeIntervalConvertor(0, 0xFFFFFFFF, 1);
  return nullptr;
}
