// ByteMedium: the byte stream under the frame layer. FrameReader and the connections talk to it;
// Medium (TCP) is the real one, tests put an in-process one in its place.
#pragma once

#include "base/Function.h"
#include "base/RefCounted.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace ob {

// A stream of raw bytes with one data callback and one close callback. The data callback gets
// each received chunk (valid during the call only) and once (null, 0) when the stream is up; the
// close callback gets the reason once, from the event loop, so the owner may release the medium
// inside it.
class ByteMedium : public RefCounted {
 public:
  using DataCallback = function<void(unsigned char const*, unsigned)>;
  using CloseCallback = function<void(string)>;

  // Queues the bytes; with flush the queue starts to leave once the stream is up. Headers go with
  // flush false so that they leave together with their payload.
  virtual void send(unsigned char const* data, unsigned length, bool flush) = 0;
  // The same in two steps, for a caller that lays its bytes out itself (the frame layer): room for
  // `length` bytes to be written, valid until commitSend, which queues the first `length` of them
  // exactly as send would. A medium with a queue of its own hands out room in it; this default
  // stages the bytes and passes them to send.
  virtual unsigned char* sendRoom(unsigned length) {
    if (staging_.size() < length)
      staging_.resize(length);
    return staging_.data();
  }
  virtual void commitSend(unsigned length, bool flush) { send(staging_.data(), length, flush); }
  // "Medium-<name>(<address>): ", the start of every log line about this stream.
  virtual string logPrefix() const = 0;

  void setDataCallback(DataCallback callback) { data_ = static_cast<DataCallback&&>(callback); }
  void setCloseCallback(CloseCallback callback) { close_ = static_cast<CloseCallback&&>(callback); }
  DataCallback const& dataCallback() const { return data_; }
  CloseCallback const& closeCallback() const { return close_; }

 protected:
  ~ByteMedium() override = default;
  DataCallback data_;
  CloseCallback close_;

 private:
  vector<unsigned char> staging_;
};

}  // namespace ob
