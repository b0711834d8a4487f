// formatSnmpValue: the reported variable through its MIB node or by its tag.
#include "common/snmp/SnmpValue.h"

#include <cstdio>

#include "base/RefPtr.h"
#include "common/snmp/MibTree.h"
#include "common/snmp/SnmpConvertors.h"
#include "common/snmp/text/TimeTicks.h"

namespace {

// Renders one reported variable as text in two stages. When a node is given and agrees with the
// tag on string or integer, a convertor made for that node shapes the value. Everything else falls
// through to a switch on the tag alone.
constexpr uint32_t TAG = 2, INTEGER = 3, ADDRESS = 4, OCTETS = 5, OID = 6, COUNTER64 = 7;

// The format must match isSigned: "%d" takes the low 32 bits as an int, so 0xFFFFFFFF prints -1,
// and "%llu" takes all 64. The longest result, 20 digits and the terminator, fits the buffer.
string printed(char const* format, uint64_t value, bool isSigned) {
  char buffer[24];
  if (isSigned)
    std::snprintf(buffer, sizeof buffer, format, int(int32_t(uint32_t(value))));
  else
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long long>(value));
  return string(buffer);
}

}  // namespace

string formatSnmpValue(ob::message const& value, IEnum* mib, MibNode* node) {
  uint32_t tag = value.get<ob::U32>(TAG);
  if (node) {
    bool integerTag =
        tag == ber::INTEGER || tag == ber::COUNTER32 || tag == ber::GAUGE32 || tag == ber::UINTEGER32;
    // The convertor casts its pointer by node type, so a mismatch must not reach it: an INTEGER
    // under a type 2 node would be read as a string object.
    if ((integerTag && node->type != 2) || (tag == ber::OCTET_STRING && node->type == 2)) {
      ref_ptr<IConvertor> shown = newMibValueConvertor(node);
      if (integerTag) {
        uint32_t v = value.get<ob::U32>(INTEGER);
        return shown->toString(&v);
      }
      string octets = value.get<ob::String>(OCTETS);
      return shown->toString(&octets);
    }
  }
  switch (tag) {
    case ber::INTEGER:
      return printed("%d", value.get<ob::U32>(INTEGER), true);
    case ber::OCTET_STRING:
    case ber::OPAQUE:
      return value.get<ob::String>(OCTETS);
    case ber::OBJECT_IDENTIFIER:
      return oidToText(Oid(value.get<ob::U32Array>(OID)), mib);
    case ber::IP_ADDRESS: {
      // The address field holds the address in network byte order.
      uint32_t a = value.get<ob::U32>(ADDRESS);
      // Reading the bytes in memory order gives the same text on any host: C0 A8 01 01 is
      // 192.168.1.1.
      unsigned char const* b = reinterpret_cast<unsigned char const*>(&a);
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
      return string(buffer);
    }
    case ber::COUNTER32:
    case ber::GAUGE32:
    case ber::UINTEGER32:
      return printed("%llu", value.get<ob::U32>(INTEGER), false);
    case ber::TIME_TICKS:
      return formatTimeTicks(value.get<ob::U32>(INTEGER));
    case ber::COUNTER64:
      return printed("%llu", value.get<ob::U64>(COUNTER64), false);
    default:
      return string();
  }
}
