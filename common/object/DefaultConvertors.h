// The convertor a field gets from its value type code when it is registered without one, and
// the convertors named in the field dictionary's convertor column.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

// A new convertor (count 0) for the code, or null: code 1012 has none, and so, for now, do the
// list codes (1006, 1007, 1008, 1015), whose list convertor kind is not in this library yet.
IConvertor* defaultConvertor(uint32_t typeCode);
// The convertor a dictionary note names, or null to keep the code's default.
IConvertor* convertorForNote(char const* note);
