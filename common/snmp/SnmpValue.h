// The text of one SNMP variable as the server reports it: a message of the BER tag (field 2) and
// the value in the field of its kind (3 integer, 4 IPv4 address, 5 octets, 6 OID, 7 Counter64).
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "message/Message.h"

// BER tags of the values the server reports.
namespace ber {
inline constexpr uint32_t INTEGER = 2;
inline constexpr uint32_t OCTET_STRING = 4;
inline constexpr uint32_t OBJECT_IDENTIFIER = 6;
inline constexpr uint32_t IP_ADDRESS = 64;
inline constexpr uint32_t COUNTER32 = 65;
inline constexpr uint32_t GAUGE32 = 66;
inline constexpr uint32_t TIME_TICKS = 67;
inline constexpr uint32_t OPAQUE = 68;
inline constexpr uint32_t COUNTER64 = 70;
inline constexpr uint32_t UINTEGER32 = 71;
}  // namespace ber

// With a node whose kind fits the tag, the node's display hint and named values shape the text;
// otherwise the tag alone does. A field the message lacks counts as 0 or empty; an unknown tag
// gives the empty text. mib and node may be null.
string formatSnmpValue(ob::message const& value, IEnum* mib, MibNode* node);
