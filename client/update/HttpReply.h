// HttpReply: reads the answer to the update's one HTTP/1.1 GET as it arrives in pieces. The head
// ends at the first CR LF CR LF; the status must be 200 and the head must give a Content-Length
// (any spelling of its case) from 1 to the body limit. Body bytes go to a sink as they arrive,
// so a package is never held whole in memory; the reply is complete at Content-Length bytes.
//
// Limits: a head of at most maxHead bytes; a body of at most maxBody bytes. After a failure the
// reply stays failed with its error text and takes no more bytes.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "runtime/String.h"

class HttpReply {
 public:
  enum class State { head, body, complete, failed };
  // Takes body bytes; false stops the reply with a write failure.
  using Sink = function<bool(unsigned char const* data, unsigned length)>;

  explicit HttpReply(uint64_t maxBody, unsigned maxHead = 16384) : maxBody_(maxBody), maxHead_(maxHead) {}

  State feed(unsigned char const* data, unsigned length, Sink const& sink);

  State state() const { return state_; }
  // The status code of the head (0 before it).
  unsigned status() const { return status_; }
  // 0 until the head has been read.
  uint64_t contentLength() const { return contentLength_; }
  uint64_t received() const { return received_; }
  // Whole percent of the body received: 1 byte of 1000 is 0.
  unsigned percent() const;
  // The head in lower case, for the log.
  string const& head() const { return head_; }
  string const& error() const { return error_; }

 private:
  State fail(string const& text);
  State readHead();

  uint64_t maxBody_;
  unsigned maxHead_;
  State state_ = State::head;
  string pending_;  // bytes before the end of the head
  string head_;
  string error_;
  unsigned status_ = 0;
  uint64_t contentLength_ = 0;
  uint64_t received_ = 0;
};
