// The SNMP value convertor kinds: a MIB node's values shaped by its display hint and named values,
// and TimeTicks. Makers return count 0.
#pragma once

#include "common/object/IConvertor.h"
#include "common/object/gen/TypeClasses.h"

// Display-only. The value is a string for a node of type 2 (an octet string), else a u32; types
// 3 and 16 are signed. Holds node by reference.
IConvertor* newMibValueConvertor(MibNode* node);
// u32 hundredths of a second.
IConvertor* newTimeTicksConvertor();
