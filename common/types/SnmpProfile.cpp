// The SNMP request parameters of a profile.
#include "common/types/SnmpProfile.h"

#include "common/types/SnmpSettings.h"

namespace {

// The field ids of an SNMP request that carry a profile.
constexpr uint32_t reqVersion = 100;
constexpr uint32_t reqPort = 102;
constexpr uint32_t reqCommunity = 5;
constexpr uint32_t reqV3Security = 15;
constexpr uint32_t reqV3AuthMethod = 20;
constexpr uint32_t reqV3AuthPassword = 11;
constexpr uint32_t reqV3CryptMethod = 21;
constexpr uint32_t reqV3CryptPassword = 12;
constexpr uint32_t reqTryCount = 105;
constexpr uint32_t reqTryTimeout = 106;

}  // namespace

// The setting is read once, while the profile is built, so changing it later affects new profiles
// but not this one.
SnmpProfile::SnmpProfile() {
  community = snmpSettings().defaultCommunity;
}

// A value equal to its default is left out to keep the request short: a version 0 profile on port
// 161 with 3 tries of 3000 ms sends only its community, which is written even when empty.
void SnmpProfile::writeParams(ob::message& request) const {
  if (version != 0)
    request.set<ob::U32>(reqVersion, version);
  if (port != 161)
    request.set<ob::U32>(reqPort, port);
  request.set<ob::String>(reqCommunity, community);
  // Security level 0 drops the whole version 3 block, including any methods and passwords the
  // profile still holds.
  if (version == 3 && v3Security != 0) {
    request.set<ob::U32>(reqV3Security, v3Security);
    request.set<ob::U32>(reqV3AuthMethod, v3AuthMethod);
    if (!v3AuthPassword.empty())
      request.set<ob::String>(reqV3AuthPassword, v3AuthPassword);
    request.set<ob::U32>(reqV3CryptMethod, v3CryptMethod);
    if (!v3CryptPassword.empty())
      request.set<ob::String>(reqV3CryptPassword, v3CryptPassword);
  }
  if (tryCount != 3)
    request.set<ob::U32>(reqTryCount, tryCount);
  if (tryTimeout != 3000)
    request.set<ob::U32>(reqTryTimeout, tryTimeout);
}
