// The probe request that the traceroute and ping windows send through the server (or an agent):
// one echo with a TTL towards an address, and the fields of its reply.
#pragma once

#include <cstdint>

#include "message/Message.h"
#include "runtime/String.h"

inline constexpr uint32_t probeService = 22;
inline constexpr uint32_t probeCommand = 0x70001;
// Request fields.
inline constexpr uint32_t probeTarget = 1;
inline constexpr uint32_t probeTimeout = 2;
inline constexpr uint32_t probeSize = 3;
inline constexpr uint32_t probeTtl = 5;
// Reply fields: the answering address (1), the reply size (3), the round trip in ms (4), the TTL
// of the answer (5) and a status text (14, "TTL exceeded" from a hop on the way).
inline constexpr uint32_t probeReplyAddress = 1;
inline constexpr uint32_t probeReplySize = 3;
inline constexpr uint32_t probeReplyTime = 4;
inline constexpr uint32_t probeReplyTtl = 5;
inline constexpr uint32_t probeReplyStatus = 14;

// The request to the probe service of the agent (0 and 0xFFFFFFFF: the server itself).
ob::message makeProbeRequest(uint32_t agent, uint32_t target, uint32_t timeoutMs, uint32_t size,
                             uint32_t ttl);
