// Cutting a transaction's operations into part messages: each part carries the flat operations
// as the raw array STD_OBJS and stays within one record (65535 bytes), 1000 of which are left
// for the part's own fields.
#pragma once

#include <cstdint>

#include "message/Message.h"
#include "runtime/Vector.h"

inline constexpr uint32_t partLimitBytes = 65535;
inline constexpr uint32_t partHeadBytes = 1000;

// An empty message to [103, 1] with the command.
ob::message makeRootMessage(uint32_t command);

// The part messages (ROOT_CMD_BATCH_PART) for the operations, in order. There is always a first
// part, empty when there are no operations or when the first one alone is too large for a part.
// A block counts its length and the 2 bytes of its length in the array.
vector<ob::message> makeTransactionParts(vector<ob::message> const& operations);
