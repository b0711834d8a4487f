// ByteQueue: a first-in first-out run of bytes in one block, for the transport's send and receive
// queues. Bytes are taken from the front by moving a head offset, and new bytes can be written
// straight into room at the end, so neither end costs a shift or an extra copy.
#pragma once

namespace ob {

class ByteQueue {
 public:
  ByteQueue() = default;
  ~ByteQueue();
  ByteQueue(ByteQueue const&) = delete;
  ByteQueue& operator=(ByteQueue const&) = delete;

  unsigned size() const { return tail_ - head_; }
  bool empty() const { return tail_ == head_; }
  // The queued bytes, contiguous; valid until the next room, append or consume.
  unsigned char const* data() const { return block_ + head_; }

  // Room for `length` more bytes behind the queued ones (the block grows by doubling, or moves
  // the queued bytes to its front when they are few). Nothing is queued until commit.
  unsigned char* room(unsigned length);
  // Queues the first `length` bytes of the last room.
  void commit(unsigned length) { tail_ += length; }
  void append(unsigned char const* data, unsigned length);
  // Drops `length` bytes from the front.
  void consume(unsigned length);
  void clear() { head_ = tail_ = 0; }

 private:
  unsigned char* block_ = nullptr;
  unsigned capacity_ = 0;
  unsigned head_ = 0;
  unsigned tail_ = 0;
};

}  // namespace ob
