// The convertor kinds over flags, object ids and byte blocks: yes/no texts, ids with "badid",
// raw byte vectors and fixed blocks as hex, and colours as RRGGBB.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

// A bool (one byte) shown as trueText or falseText; the comparison of texts is exact.
IConvertor* newBoolConvertor(char const* trueText, char const* falseText);
// A set flag shows "no".
IConvertor* newNoYesConvertor();
// A set flag shows "!", a clear one nothing.
IConvertor* newMarkConvertor();
// An object id (u32); 0xFFFFFFFF, "no object", shows "badid".
IConvertor* newIdConvertor();
// A byte vector as upper-case hex pairs.
IConvertor* newRawConvertor();
// A block of exactly `length` bytes inside the object, as hex.
IConvertor* newHexDataConvertor(uint32_t length);
// A colour u32 0x00BBGGRR shown as the hex of red, green, blue.
IConvertor* newColorConvertor();
