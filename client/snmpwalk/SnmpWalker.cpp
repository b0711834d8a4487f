// The walk engine: one request at a time, each reply checked to move forward.
#include "client/snmpwalk/SnmpWalker.h"

#include "base/Assert.h"
#include "base/Text.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/snmp/SnmpProfiles.h"
#include "common/types/AgentPath.h"
#include "common/types/Config.h"
#include "common/types/SnmpProfile.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "message/ReplyStatus.h"

namespace {

// The server's own per-request tries and try time-out, sent only when edited away from the
// defaults the server assumes.
constexpr uint32_t requestTries = 105;
constexpr uint32_t requestTimeout = 106;
constexpr uint32_t noOid = 0xFFFFFFFF;

}  // namespace

bool snmpOidAfter(vector<uint32_t> const& a, vector<uint32_t> const& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i])
      return a[i] > b[i];
  }
  return a.size() > b.size();
}

SnmpWalker::SnmpWalker(Session* ss) : session_(ss) {
  ZORV_ASSERT(ss);
  mib_ = ss->getMirror<MibNode>();
}

SnmpWalker::~SnmpWalker() {
  // Dropping the handle withdraws the request: its reply never reaches a gone walker.
  pending_ = nullptr;
}

void SnmpWalker::setStatus(string const& text) {
  status_ = text;
  if (statusBar)
    statusBar->setText(0, text);
}

void SnmpWalker::showState(int item) {
  if (!stateToolbar)
    return;
  // The state is the default item, as in the other tool windows: a checked button made "Start"
  // look pressed while idle, and Enter in the form did not start the walk.
  stateToolbar->setDefaultItem(item);
}

void SnmpWalker::start() {
  stop();
  results_ = 0;
  if (walkType == snmpWalkAll)
    currentOid = Oid();
  else
    baseOid = currentOid;
  while (currentOid.parts.size() < 2)
    currentOid.parts.push_back(0);
  showState(1);
  setStatus("walking...");
  sendRequest();
  walking_ = true;
  if (!pending_) {
    // Nothing went out (the session is not connected): no reply would ever end the walk.
    setStatus("not connected");
    stop();
  }
}

void SnmpWalker::stop() {
  if (!walking_)
    return;
  pending_ = nullptr;
  showState(0);
  walking_ = false;
  onFinished();
}

void SnmpWalker::useProfile(uint32_t id) {
  profileId = id;
  params = ob::message();
  SnmpProfile* profile = findSnmpProfile(session_->getConfig(), session_->getMirror<SnmpProfile>(), id);
  if (profile)
    profile->writeParams(params);
}

void SnmpWalker::stopAction() {
  setStatus("stopped");
  stop();
}

void SnmpWalker::buildRequest(ob::message& request) const {
  request = params;
  request.set<ob::U32Array>(ob::SYS_TO, makeAgentPath(agentId, SNMP_WALK_SERVICE, noOid));
  request.set<ob::U32>(ob::SYS_CMD, SNMP_WALK_COMMAND);
  request.set<ob::U32>(SNMP_WALK_FIELD_ADDRESS, address);
  ob::message binding;
  binding.set<ob::U32Array>(SNMP_BINDING_OID, currentOid.parts);
  vector<ob::bytes> bindings;
  bindings.push_back(binding.flatten());
  request.set<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, bindings);
  if (walkType != snmpWalkSpecificOid)
    request.set<ob::Bool>(SNMP_WALK_FIELD_NEXT, true);
  if (tries != defaultTries)
    request.set<ob::U32>(requestTries, tries);
  if (timeoutMs != defaultTimeoutMs)
    request.set<ob::U32>(requestTimeout, timeoutMs);
}

void SnmpWalker::sendRequest() {
  ob::message request;
  buildRequest(request);
  // The walker holds the handle, so the callback never outlives it.
  pending_ = session_->request(request, [this](ob::message const& reply) { onReply(reply); });
}

void SnmpWalker::onReply(ob::message const& reply) {
  // A subclass's hook may let go of the walker's last reference while this runs.
  ref_ptr<SnmpWalker> hold(this);
  pending_ = nullptr;
  if (ob::isErrorReply(reply)) {
    setStatus(ob::replyErrorText(reply));
    stop();
    return;
  }
  vector<ob::bytes> bindings;
  if (!reply.tryGet<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, bindings) || bindings.empty()) {
    setStatus("no response");
    stop();
    return;
  }
  // Only the first binding counts.
  ob::message binding(bindings[0]);
  // A binding without an OID cannot move the walk on: it reads as the empty OID, which is never
  // after the current one, so the walk ends as at the end of the agent's MIB.
  vector<uint32_t> oid = binding.get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
  if (!snmpOidAfter(oid, currentOid.parts) && walkType != snmpWalkSpecificOid) {
    setStatus("end of mib");
    stop();
    return;
  }
  currentOid.parts = oid;
  if (walkType == snmpWalkSubtree && !currentOid.startsWith(baseOid.parts)) {
    setStatus("done");
    stop();
    return;
  }
  if (results_ >= resultLimit) {
    setStatus(formatString("stopped after %u results", resultLimit));
    stop();
    return;
  }
  ++results_;
  onResult(binding);
  if (!walking_)
    return;
  if (walkType == snmpWalkSpecificOid) {
    setStatus("done");
    stop();
    return;
  }
  sendRequest();
  if (!pending_) {
    setStatus("not connected");
    stop();
  }
}
