// The SNMP profile a request to a device takes: the one chosen for it, or the server's default.
// There is no implicit profile: without a configured one nothing is asked.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "runtime/String.h"

class Config;
class SnmpProfile;

// The profile with this id among profiles; an id of 0 or 0xFFFFFFFF stands for the server's
// default (the configuration's "snmpProfileID"). Null when there is no such profile (or no
// configuration to name the default), with "no SNMP profile" in why when given: a request
// made anyway would carry a built-in community to whatever device it names. A profile whose
// version is "none" is found like any other; the caller decides whether to ask with it.
SnmpProfile* findSnmpProfile(Config* config, IEnum* profiles, uint32_t id, string* why = nullptr);

// Whether SNMP requests go out with the profile (its version is not "none", 0xFFFFFFFF).
bool isUsableSnmpProfile(SnmpProfile const* profile);
