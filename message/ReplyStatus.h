// Reading and writing the status of a reply, and the error texts the client shows and logs.
#pragma once

#include <cstdint>

#include "message/Message.h"

namespace ob {

// True when the reply's SYS_STATUS is STATUS_ERROR; then the code (default ERROR_UNKNOWN) and the
// server's text (default empty) go to the outputs that are given.
bool isErrorReply(message const& reply, uint32_t* code = nullptr, string* text = nullptr);
// "ok" for a reply that is not an error, else errorText of its code and text.
string replyErrorText(message const& reply);
// "<text> (n)" when the server gave a text, else "<namespace> failure: ..." (n = low 16 bits).
string errorText(uint32_t code, string const& text);
// Resets the message to a failed reply with this code and (when not empty) text.
void makeErrorReply(message& msg, uint32_t code, string const& text);

}  // namespace ob
