// The default convertor of each value type code, and the dictionary's named convertors.
#include "common/object/DefaultConvertors.h"

#include <cstring>

#include "common/object/ObjectConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueCodes.h"
#include "common/object/ValueConvertors.h"

IConvertor* defaultConvertor(uint32_t typeCode) {
  switch (typeCode) {
    case vt::boolean:
      return newBoolConvertor("yes", "no");
    case vt::text:
      return newTextConvertor(0, 0xFFFFFFFF);
    case vt::raw:
      return newRawConvertor();
    case vt::id:
      return newIdConvertor();
    case vt::color:
      return newColorConvertor();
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
  return nullptr;
}
