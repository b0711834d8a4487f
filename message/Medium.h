// Byte carriers under the frame layer: ByteMedium is what FrameReader and the connections talk
// to; Medium is the non-blocking TCP connection of the GUI thread behind it.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "platform/WinTypes.h"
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
};

// A one-shot call from the calling thread's message loop `ms` milliseconds from now (0: at the
// next turn). Releasing the last reference before it fires cancels it; the callback may release
// it. Keep it in a ref_ptr at once.
class LoopTimer final : public RefCounted {
public:
  LoopTimer(uint32_t ms, function<void()>&& callback);
  bool pending() const { return id_ != 0; }

private:
  ~LoopTimer() override;
  static void fire(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

  uintptr_t id_ = 0;
  function<void()> callback_;
};

// The I/O area shared by every connection of the thread: an 8192-byte read area, then the 2-byte
// length slot and the 65535-byte flatten area of the messenger, so that a record's prefix and
// body lie together and leave in one call.
inline constexpr unsigned IO_READ_AREA = 8192;
inline constexpr unsigned IO_FLATTEN_AREA = 0xFFFF;
unsigned char* ioArea();

// Traffic counters: 0 and 3 bytes sent, 1 and 4 bytes received, 2 TCP connections made.
uint64_t* trafficCounters();

}  // namespace ob
