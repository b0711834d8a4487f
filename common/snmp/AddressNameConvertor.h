// The names the monitoring server can find for an IPv4 address, for the network tools' address
// columns: the server's name resolution, the server's own object for the address and the
// device's SNMP system name. Each is asked once per address and shows the empty text until its
// answer is in; the change event fires whenever an answer arrives. The value of every kind is a
// u32 IPv4 address in network byte order. Makers return count 0; event-loop thread only.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

class Session;

// The answers of all three, joined by ", " (those still empty left out); its change event
// fires whenever any of them fires. agentId 0 or 0xFFFFFFFF asks the server itself, any other
// the agent with that id.
IConvertor* newAddressNameConvertor(Session* session, uint32_t agentId);

// The server's name resolution (service 14, command 4, field 4 the address; ten seconds at
// most): the names it answers, joined by ", ", under every address the answer lists.
IConvertor* newResolverNameConvertor(Session* session, uint32_t agentId);
// The name of the server's object for the address (service 104, command 3, field 3).
IConvertor* newAddressObjectNameConvertor(Session* session, uint32_t agentId);
// sysName.0 of the address by SNMP through the server. Only a device the server knows (one of
// the session's devices has the address) is asked, and only with that device's own SNMP
// profile: the credentials of every profile would otherwise go to any host a trace passes.
IConvertor* newSnmpSysNameConvertor(Session* session, uint32_t agentId);
