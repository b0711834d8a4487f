// Convertors over an enumeration: a choice shown by the entry's name, numbers that may carry a
// name, bit sets of named bits, and the two mappers that show the names of the source objects
// referring to an id (FastMapper walks the sources, MultiMapper keeps an index). They hold their
// enumerations by reference and subscribe while they live. Makers return count 0.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"

// The id of the first entry (in the enumeration's order) named exactly text; else, when the whole
// text reads as "%u", that number, with found telling whether an entry has it.
struct NameOrNumber {
  bool named = false;    // an entry has this name
  bool scanned = false;  // the text read as a number
  bool found = false;    // named, or scanned and an entry has the number
  uint32_t id = 0xFFFFFFFF;
};
NameOrNumber findByNameOrNumber(IEnum* entries, string const& text);

// u32 entry id shown by name, ordered by the names (or, ById, by the ids). Interface 20 answers the
// name cache standing in front of entries; its change event fires for real renames only.
IConvertor* newSelectionConvertor(IEnum* entries);
IConvertor* newSelectionConvertorById(IEnum* entries);
// u32: the entry's name when there is one, else the number in the base.
IConvertor* newEnumNumberConvertor(IEnum* entries, int base, uint32_t min, uint32_t max);
// u32: "2 (down)" for a named number, "9" for another.
IConvertor* newNumberWithNameConvertor(IEnum* entries);
// u32 bit set: the names of the entries whose id (mod 32) is a set bit. Display-only. Its order
// also reads the u32 stored right after the value (bits that do not count).
IConvertor* newFlagsConvertor(IEnum* entries);

// u32 id: the names (nameConvertor of the field nameAccess gives) of the source objects whose
// u32 at referenceAccess equals the id, or whose u32 vector there holds it (referenceIsList),
// joined by ", " or CR LF. Display-only.
IConvertor* newFastMapperConvertor(IEnum* targets, IEnum* sources, MemberAccess referenceAccess,
                                   MemberAccess nameAccess, IConvertor* nameConvertor, bool multiLine,
                                   bool referenceIsList);
IConvertor* newMultiMapperConvertor(IEnum* targets, IEnum* sources, MemberAccess referenceAccess,
                                    MemberAccess nameAccess, IConvertor* nameConvertor, bool multiLine,
                                    bool referenceIsList);
