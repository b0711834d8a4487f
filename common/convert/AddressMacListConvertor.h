// The MACs that the server's MAC mappings ("Mac Mapping" objects) give one IPv4 address, shown as
// a list; display-only. Made by nothing in the client yet; kept for the views that want it.
#pragma once

#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"

class Session;

// The value is a u32 IPv4 address (network byte order). The MACs of every mapping with that
// address, sorted by their bytes and without repeats (only the first match in the enumeration's
// order with firstOnly), joined by ", ": each as formatMacWithManufacturer with withManufacturer,
// else as the MAC text, " - " and the shared manufacturer-name text. Holds the session's
// mapping mirror (none when the server keeps no such list: every text is then empty). Count 0.
IConvertor* newAddressMacListConvertor(Session* session, bool firstOnly, bool withManufacturer);
// The same over any enumeration of mappings (entries that are not mappings are passed over);
// mappings may be null.
IConvertor* newAddressMacListConvertor(IEnum* mappings, bool firstOnly, bool withManufacturer);
