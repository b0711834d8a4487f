// An in-process byte medium for the transport tests: records what is sent, delivers chunks and
// close reasons on demand, and can be wired to a second one to make a pipe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "message/ByteMedium.h"
#include "platform/Clock.h"
#include "platform/Loop.h"

namespace testing_transport {

// What timers need: a virtual clock (time moves only when a test says so) and the base context
// with its timer manager, made after the clock so that the manager starts at the clock's tick.
struct LoopContext {
  explicit LoopContext(uint64_t startMs = 5000000) : clock(startMs * 1000) { context.emplace(); }
  ~LoopContext() {
    platform::pumpUntilIdle();
    context.reset();
  }
  void advance(unsigned ms) {
    clock->advanceMs(ms);
    platform::pumpUntilIdle();
  }
  platform::ScopedVirtualClock clock;
  std::optional<BaseContext> context;
};

class FakeMedium final : public ob::ByteMedium {
 public:
  void send(unsigned char const* data, unsigned length, bool flush) override {
    pending.insert(pending.end(), data, data + length);
    if (!flush)
      return;
    writes.push_back(pending);
    wire.insert(wire.end(), pending.begin(), pending.end());
    pending.clear();
    if (peer)
      peer->inbox.insert(peer->inbox.end(), writes.back().begin(), writes.back().end());
  }
  string logPrefix() const override { return string("Medium-fake(0x1): "); }

  void deliver(std::vector<unsigned char> const& bytes) {
    if (data_)
      data_(bytes.data(), unsigned(bytes.size()));
  }
  void deliver(unsigned char const* data, unsigned length) {
    if (data_)
      data_(data, length);
  }
  void closeWith(char const* reason) {
    if (close_)
      close_(string(reason));
  }
  // Hands what the peer wrote to our data callback; answers whether anything moved.
  bool flushInbox() {
    if (inbox.empty())
      return false;
    std::vector<unsigned char> chunk;
    chunk.swap(inbox);
    deliver(chunk);
    return true;
  }

  std::vector<unsigned char> pending;  // queued with flush false
  std::vector<std::vector<unsigned char>> writes;
  std::vector<unsigned char> wire;
  std::vector<unsigned char> inbox;
  FakeMedium* peer = nullptr;
};

// Frames of the wire as (length, proto, data).
struct Frame {
  unsigned proto;
  std::vector<unsigned char> data;
};
inline std::vector<Frame> parseFrames(std::vector<unsigned char> const& wire) {
  std::vector<Frame> frames;
  size_t pos = 0;
  while (pos + 2 <= wire.size()) {
    unsigned n = wire[pos];
    Frame f{wire[pos + 1], std::vector<unsigned char>(wire.begin() + pos + 2, wire.begin() + pos + 2 + n)};
    frames.push_back(f);
    pos += 2 + n;
  }
  return frames;
}

}  // namespace testing_transport

#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

namespace testing_transport {

// Collects what goes to the runtime's cout while it lives.
class CoutCapture {
 public:
  CoutCapture() : old_(cout.rdbuf(&buf_)) {}
  ~CoutCapture() { cout.rdbuf(old_); }
  std::string text() const { return std::string(buf_.str().c_str()); }

 private:
  stringbuf buf_;
  streambuf* old_;
};

}  // namespace testing_transport
