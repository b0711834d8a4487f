// The convertor a field gets from its value type code when it is registered without one, and
// the convertors named in the field dictionary's convertor column.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

// A new convertor (count 0) for the code, or null: code 1012 has none. The list codes get list
// convertors with the plain ", " separator.
IConvertor* defaultConvertor(uint32_t typeCode);
// The convertor a dictionary note names, or null to keep the code's default. Selection notes
// (`SelectionConvertor of 0 "a", 1 "b"`) give a selection over the cached enumeration of those
// records, one enumeration per distinct note.
IConvertor* convertorForNote(char const* note);
