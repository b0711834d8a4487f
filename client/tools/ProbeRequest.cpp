// The probe request of the network tool windows.
#include "client/tools/ProbeRequest.h"

#include "common/object/BaseObject.h"
#include "common/types/AgentPath.h"
#include "message/Ids.h"

// Routes the message by a path built from the agent and the probe service, then fills in the probe
// command and its parameters; sending it and handling the reply are left to the caller.
ob::message makeProbeRequest(uint32_t agent, uint32_t target, uint32_t timeoutMs, uint32_t size,
                             uint32_t ttl) {
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, makeAgentPath(agent, probeService, BaseObject::noId));
  msg.set<ob::U32>(ob::SYS_CMD, probeCommand);
  msg.set<ob::U32>(probeTarget, target);
  msg.set<ob::U32>(probeTimeout, timeoutMs);
  msg.set<ob::U32>(probeSize, size);
  msg.set<ob::U32>(probeTtl, ttl);
  return msg;
}
