// SnmpProfile: one set of SNMP request parameters ("Snmp Profile"): version, community, port,
// the version 3 security and the retries. SNMP requests carry a profile's parameters.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"
#include "message/Message.h"

class SnmpProfile : public SnmpProfileFields {
 public:
  // A new profile's community is the setting's (SnmpSettings), not a built-in text.
  SnmpProfile();

  // Writes the parameters into an SNMP request: version (100) unless 0, port (102) unless 161,
  // community (5) always, the version 3 security (15, 20, 11, 21, 12; the passwords only when
  // set) for version 3 with a security level, tries (105) unless 3 and the try time-out in
  // milliseconds (106) unless 3000.
  void writeParams(ob::message& request) const;
};
