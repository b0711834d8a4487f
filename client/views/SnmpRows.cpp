// The marks and colours of SNMP route and ARP rows; the letters are the ones every table shares.
#include "client/views/SnmpRows.h"

#include "client/router/QenRows.h"

void SnmpRouteRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  SnmpRoute::getFlagMarks(marks);
  if (type == snmpRowInvalid)
    marks.push_back(qenLetter('I', "invalid"));
}

Color SnmpRouteRow::getTextColor() const {
  return type == snmpRowInvalid ? Color::fromColorRef(qenInvalidText) : SnmpRoute::getTextColor();
}

void SnmpArpRow::getFlagMarks(vector<FlagLetter*>& marks) const {
  SnmpArp::getFlagMarks(marks);
  if (type == snmpRowInvalid)
    marks.push_back(qenLetter('I', "invalid"));
  else if (type == snmpArpDynamic)
    marks.push_back(qenLetter('D', "dynamic"));
}

Color SnmpArpRow::getTextColor() const {
  return type == snmpRowInvalid ? Color::fromColorRef(qenInvalidText) : SnmpArp::getTextColor();
}
