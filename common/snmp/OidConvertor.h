// The OID convertor kind: an Oid shown and typed with the names of a MIB enumeration, when it is
// given one (the registry's probe fields have none and show numbers only).
#pragma once

#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"

// mib may be null. Count 0; holds mib by reference and subscribes to it while it lives.
IConvertor* newOidConvertor(IEnum* mib);
