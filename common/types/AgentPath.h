// makeAgentPath: the destination path of a request to one of the server's services, routed
// through an agent (another server) when one is chosen.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

// [103, 78, agentId, service] for an agent other than 0 and 0xFFFFFFFF, else [service]; then sub
// unless it is 0xFFFFFFFF.
vector<uint32_t> makeAgentPath(uint32_t agentId, uint32_t service, uint32_t sub);
