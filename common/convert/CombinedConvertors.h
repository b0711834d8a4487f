// Convertors built from other convertors: the first set of alternatives, two fields shown as one
// text (double field, field pair, either), a suffix, a special value with its own text, and an
// integer convertor over a double. The combining kinds receive the whole value (usually the
// object) and reach each part through a typed accessor, never a byte offset. Makers return
// count 0 and take references on their parts.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Where one part lives inside the whole value a combining convertor is given.
using PartAccess = void* (*)(void* whole);

// The whole value itself (a part at the start of the object).
void* wholeValue(void* whole);

template <class C, class T>
C classOfMember(T C::*);

// The accessor of a data member: partOf<&Record::member>.
template <auto Member>
void* partOf(void* whole) {
  using C = decltype(classOfMember(Member));
  return &(static_cast<C*>(whole)->*Member);
}

struct ConvertorPart {
  PartAccess access;
  IConvertor* convertor;
};

IConvertor* newAlternativesConvertor(vector<ConvertorPart> const& parts);
IConvertor* newDoubleFieldConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                    IConvertor* convertor2, string const& separator);
// The first field, then a double field of the other two on the same whole value.
IConvertor* newTripleFieldConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                    IConvertor* convertor2, PartAccess access3, IConvertor* convertor3,
                                    string const& separator);
IConvertor* newFieldPairConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                                  IConvertor* convertor2, string const& separator);
IConvertor* newEitherConvertor(PartAccess access1, IConvertor* convertor1, PartAccess access2,
                               IConvertor* convertor2);
IConvertor* newSuffixConvertor(IConvertor* convertor, string const& suffix);
// A u32 equal to specialValue shows text.
IConvertor* newSpecialValueConvertor(IConvertor* convertor, uint32_t specialValue, string const& text);
// A double handed to an integer convertor as a (truncated) number.
IConvertor* newIntegerAsRealConvertor(IConvertor* convertor);
