// The client classes of the SNMP rows shown with marks of their own: an invalid route, an invalid
// or dynamic ARP entry (shared letter marks, red text for invalid rows).
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"
#include "runtime/Vector.h"

// The route and ARP type "invalid", and the ARP type "dynamic".
inline constexpr uint32_t snmpRowInvalid = 2;
inline constexpr uint32_t snmpArpDynamic = 3;

class SnmpRouteRow final : public SnmpRoute {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  Color getTextColor() const override;
};

class SnmpArpRow final : public SnmpArp {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
  Color getTextColor() const override;
};
