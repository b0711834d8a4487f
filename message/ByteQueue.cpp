// The transport's byte queue: growth, compaction and the taken front.
#include "message/ByteQueue.h"

#include <cstring>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

namespace {
constexpr char const outOfMemory[] = "ByteQueue out of memory";
}

ByteQueue::~ByteQueue() {
  rt_free(block_);
}

unsigned char* ByteQueue::room(unsigned length) {
  if (length <= capacity_ - tail_)
    return block_ + tail_;
  unsigned held = size();
  if (size_t(held) + length > maxAllocation)
    fatalStop(outOfMemory);
  if (held + length <= capacity_ && held <= capacity_ / 4) {
    // Little is left behind the taken front: one short move of it makes the room. (Moving only
    // a quarter at most keeps a queue that never empties from copying each byte again.)
    std::memmove(block_, block_ + head_, held);
  } else {
    size_t want = 2 * size_t(capacity_);
    if (want < size_t(held) + length)
      want = size_t(held) + length;
    if (want < 4096)
      want = 4096;
    if (want > maxAllocation)
      want = maxAllocation;
    auto* bigger = static_cast<unsigned char*>(rt_alloc(want));
    if (!bigger)
      fatalStop(outOfMemory);
    if (held)
      std::memcpy(bigger, block_ + head_, held);
    rt_free(block_);
    block_ = bigger;
    capacity_ = unsigned(want);
  }
  head_ = 0;
  tail_ = held;
  return block_ + tail_;
}

void ByteQueue::append(unsigned char const* data, unsigned length) {
  if (!length)
    return;
  std::memcpy(room(length), data, length);
  commit(length);
}

void ByteQueue::consume(unsigned length) {
  head_ += length;
  if (head_ == tail_)
    head_ = tail_ = 0;
}

}  // namespace ob
