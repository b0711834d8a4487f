// SNMP gets through the server, one request per profile, the first good reply winning.
#include "common/snmp/SnmpQuery.h"

#include <utility>

#include "common/session/SessionSnmpContext.h"
#include "common/snmp/SnmpProfiles.h"
#include "common/types/AgentPath.h"
#include "common/types/SnmpProfile.h"
#include "message/ReplyStatus.h"

namespace {

constexpr uint32_t noProfile = 0xFFFFFFFF;
// A new profile's tries and try time-out.
constexpr uint32_t defaultTimeoutMs = 3 * 3000;

}  // namespace

SnmpQuery::~SnmpQuery() {
  done.clear();
  // Releasing the handles withdraws the replies still outstanding.
  requests.clear();
}

void SnmpQuery::onReply(ob::message const& reply, uint32_t profileId) {
  if (finished_)
    return;
  // done may let go of the query (the caller's last reference) while this runs.
  ref_ptr<SnmpQuery> hold(this);
  ++replies;
  bool failed = ob::isErrorReply(reply);
  if (failed && replies < requests.size())
    return;
  finished_ = true;
  // The others are no longer wanted; their replies and time-outs are dropped.
  vector<ref_ptr<ob::MessengerHandler>> cancelled;
  cancelled.swap(requests);
  Done call = std::move(done);
  done.clear();
  if (call)
    call(reply, failed ? noProfile : profileId);
}

uint32_t snmpQueryTimeout(SnmpProfile const& profile) {
  uint64_t ms = uint64_t(profile.tryCount) * profile.tryTimeout;
  // The messenger reads 0 as "no time-out": a silent device behind such a profile would keep
  // the query open for ever.
  if (ms == 0)
    return defaultTimeoutMs;
  return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(ms);
}

void buildSnmpGet(ob::message& request, SnmpProfile const& profile, uint32_t address,
                  vector<uint32_t> const& oids, uint32_t agentId) {
  request.set<ob::U32Array>(ob::SYS_TO, makeAgentPath(agentId, SNMP_SERVICE, SNMP_GET));
  ob::message variable;
  variable.set<ob::U32Array>(SNMP_VARIABLE_OID, oids);
  vector<ob::bytes> variables;
  variables.push_back(variable.flatten());
  request.set<ob::MessageArray>(SNMP_FIELD_VARIABLES, variables);
  request.set<ob::U32>(SNMP_FIELD_ADDRESS, address);
  profile.writeParams(request);
}

ref_ptr<SnmpQuery> querySnmpWith(ob::ZorvMessenger* messenger, vector<SnmpProfile*> const& profiles,
                                 uint32_t address, vector<uint32_t> const& oids, uint32_t agentId,
                                 SnmpQuery::Done const& done) {
  if (!messenger)
    return nullptr;
  ref_ptr<SnmpQuery> query = new SnmpQuery(done);
  SnmpQuery* q = query.get();
  for (SnmpProfile* profile : profiles) {
    if (!isUsableSnmpProfile(profile))
      continue;
    ob::message request;
    buildSnmpGet(request, *profile, address, oids, agentId);
    uint32_t id = profile->getId();
    // The handle belongs to the query, so the callback never outlives it.
    query->requests.push_back(messenger->send(
        request, [q, id](ob::message const& reply) { q->onReply(reply, id); }, snmpQueryTimeout(*profile)));
  }
  if (query->requests.empty())
    return nullptr;
  return query;
}

ref_ptr<SnmpQuery> querySnmp(SessionSnmpContext* context, uint32_t address, vector<uint32_t> const& oids,
                             uint32_t agentId, SnmpQuery::Done const& done) {
  if (!context || !context->profiles)
    return nullptr;
  vector<SnmpProfile*> profiles;
  IEnum* all = context->profiles.get();
  for (BaseObject* e = all->next(nullptr); e; e = all->next(e)) {
    if (SnmpProfile* p = dynamic_cast<SnmpProfile*>(e))
      profiles.push_back(p);
  }
  return querySnmpWith(context->messenger.get(), profiles, address, oids, agentId, done);
}
