// The request path through an agent.
#include "common/types/AgentPath.h"

namespace {

// The path prefix of the server's agent service: requests under it go on to the agent's server.
constexpr uint32_t agentPathHead[] = {103, 78};
constexpr uint32_t none = 0xFFFFFFFF;

}  // namespace

vector<uint32_t> makeAgentPath(uint32_t agentId, uint32_t service, uint32_t sub) {
  vector<uint32_t> path;
  if (agentId != 0 && agentId != none) {
    for (uint32_t part : agentPathHead)
      path.push_back(part);
    path.push_back(agentId);
  }
  path.push_back(service);
  if (sub != none)
    path.push_back(sub);
  return path;
}
