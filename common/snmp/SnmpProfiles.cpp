// The choice of an SNMP profile.
#include "common/snmp/SnmpProfiles.h"

#include "common/types/Config.h"
#include "common/types/SnmpProfile.h"

namespace {

constexpr uint32_t versionNone = 0xFFFFFFFF;

}  // namespace

SnmpProfile* findSnmpProfile(Config* config, IEnum* profiles, uint32_t id, string* why) {
  if (id == 0 || id == 0xFFFFFFFF)
    id = config ? config->snmpProfileID : 0xFFFFFFFF;
  // The server's default may itself be unset: no profile is then chosen at all.
  SnmpProfile* found = nullptr;
  if (profiles && id != 0 && id != 0xFFFFFFFF)
    found = dynamic_cast<SnmpProfile*>(profiles->find(id));
  if (!found && why)
    *why = string("no SNMP profile");
  return found;
}

bool isUsableSnmpProfile(SnmpProfile const* profile) {
  return profile && profile->version != versionNone;
}
