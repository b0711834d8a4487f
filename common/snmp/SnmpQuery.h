// One SNMP get through the monitoring server: the same variables asked of one device with
// several SNMP profiles at once, the first good reply winning. The server does the SNMP
// exchange; the client only sends one request per profile and waits for the replies.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"
#include "runtime/Vector.h"

class SessionSnmpContext;
class SnmpProfile;

// The server's SNMP service and its get command.
inline constexpr uint32_t SNMP_SERVICE = 34;
inline constexpr uint32_t SNMP_GET = 2;
// The fields of a get request and of its reply: the variables (a message array, each with its
// OID in field 1 and, in the reply, its value as SnmpValue.h reads it) and the device's address.
inline constexpr uint32_t SNMP_FIELD_VARIABLES = 104;
inline constexpr uint32_t SNMP_FIELD_ADDRESS = 101;
inline constexpr uint32_t SNMP_VARIABLE_OID = 1;

// A query in flight. Its caller holds it; letting go of it cancels the requests still pending
// and nothing is called any more. Event-loop thread only.
class SnmpQuery final : public RefCounted {
 public:
  // The reply and the id of the profile whose request brought it; 0xFFFFFFFF with the last
  // error reply when every request failed (a request that timed out fails with ERROR_TIMEOUT).
  using Done = function<void(ob::message const&, uint32_t)>;

  explicit SnmpQuery(Done const& done) : done(done) {}

  vector<ref_ptr<ob::MessengerHandler>> requests;
  // Replies received so far, errors included.
  uint32_t replies = 0;
  Done done;

  // Whether done was called.
  bool finished() const { return finished_; }
  // The reply callback of the request made with the profile profileId.
  void onReply(ob::message const& reply, uint32_t profileId);

 private:
  ~SnmpQuery() override;

  bool finished_ = false;
};

// Asks the device at address (IPv4, network byte order) for the variable oids (the OID's parts)
// with every profile of the context whose version is not "none", in the profiles' order, all at
// once; through the agent agentId unless it is 0 or 0xFFFFFFFF. Each request waits at most its
// profile's try count times try time-out milliseconds. Null when no request went out (no
// context, no messenger, no usable profile); done is then never called.
ref_ptr<SnmpQuery> querySnmp(SessionSnmpContext* context, uint32_t address, vector<uint32_t> const& oids,
                             uint32_t agentId, SnmpQuery::Done const& done);
// The same with the given profiles only (those whose version is "none" are passed over).
ref_ptr<SnmpQuery> querySnmpWith(ob::ZorvMessenger* messenger, vector<SnmpProfile*> const& profiles,
                                 uint32_t address, vector<uint32_t> const& oids, uint32_t agentId,
                                 SnmpQuery::Done const& done);

// The request of one profile: the path, the variable, the address and the profile's parameters.
void buildSnmpGet(ob::message& request, SnmpProfile const& profile, uint32_t address,
                  vector<uint32_t> const& oids, uint32_t agentId);
// The local time-out of a profile's request in milliseconds: try count times try time-out.
uint32_t snmpQueryTimeout(SnmpProfile const& profile);
