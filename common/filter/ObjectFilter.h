// Object filters: interned, reference-counted predicates over objects, built from a few primitive
// kinds and combined with not, and and or. Building the same filter twice yields the same object
// while the first is held, so views asking for the same subset share it. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "runtime/String.h"

class IObjectFilter : public IBase {
 public:
  virtual bool matches(BaseObject const* object) = 0;
};

// The member accessor a filter reads: memberAccess<&Device::status>. Each instantiation is one
// function, so equal members give equal interning keys.
template <class C, class T>
C filterClassOfMember(T C::*);
template <auto Member>
void* memberAccessOf(BaseObject* object) {
  using C = decltype(filterClassOfMember(Member));
  return &(static_cast<C*>(object)->*Member);
}
template <auto Member>
constexpr MemberAccess memberAccess() {
  return &memberAccessOf<Member>;
}

// Every constructor answers the live filter of its kind with equal parameters, or a new one
// (count 0) that the kind's cache interns; the caller takes its reference. Filters and
// enumerations among the parameters are keys by identity and are held by the filter. Without an
// application context filters are made uncached (each call a new one).
IObjectFilter* filterNot(IObjectFilter* filter);
// a, and b only when a matches.
IObjectFilter* filterAnd(IObjectFilter* a, IObjectFilter* b);
// a, or else b.
IObjectFilter* filterOr(IObjectFilter* a, IObjectFilter* b);
// The u32 member equals value.
IObjectFilter* filterEquals(MemberAccess member, uint32_t value);
// The vector<uint32_t> member holds value.
IObjectFilter* filterContains(MemberAccess member, uint32_t value);
// The string member matches the regular expression of the pattern (a search, see base/Regex.h).
// A pattern the engine refuses makes a filter that matches nothing; its creation is logged.
IObjectFilter* filterRegexp(MemberAccess member, string const& pattern);
// The object of `objects` whose id is the u32 member exists and matches filter.
IObjectFilter* filterRef(MemberAccess member, IEnum* objects, IObjectFilter* filter);
// Some id of the vector<uint32_t> member names an object of `objects` that matches filter.
IObjectFilter* filterAnyRef(MemberAccess member, IEnum* objects, IObjectFilter* filter);
