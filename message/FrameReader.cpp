// Frame reassembly and frame cutting.
#include "message/FrameReader.h"

#include <cstring>

#include "message/ByteAppend.h"

namespace ob {

FrameReader::FrameReader(ByteMedium* medium, FrameCallback callback)
    : medium_(medium), callback_(static_cast<FrameCallback&&>(callback)) {
  if (medium_)
    medium_->setDataCallback(ByteMedium::DataCallback(this, &FrameReader::input));
}

FrameReader::~FrameReader() {
  // The medium may outlive us (another holder): it must not call into a freed reader.
  if (medium_)
    medium_->setDataCallback(ByteMedium::DataCallback());
}

void FrameReader::input(unsigned char const* data, unsigned length) {
  ref_ptr<FrameReader> hold(this);
  // Re-entered from a frame callback: the outer call's undelivered bytes come before these.
  keepChunkRest();
  if (buffer_.size() > head_ || chunk_) {
    appendBytes(buffer_, data, length);
  } else {
    // Whole frames go on straight from the medium's bytes; only an incomplete tail is kept.
    chunk_ = data;
    chunkLength_ = length;
    chunkPos_ = 0;
  }
  // Each frame is copied out before its callback, and every position lives in members, so a
  // nested call may grow, shift or empty the buffer and take the chunk over in between.
  unsigned char payload[255];
  unsigned n;
  uint32_t proto;
  while (nextFrame(payload, n, proto)) {
    callback_(payload, n, proto);
    if (refCount() == 1)
      return;  // released inside the callback: the hold frees us on the way out
  }
  if (chunk_ == data)
    keepChunkRest();
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + head_);
    head_ = 0;
  }
}

void FrameReader::keepChunkRest() {
  if (!chunk_)
    return;
  appendBytes(buffer_, chunk_ + chunkPos_, chunkLength_ - chunkPos_);
  chunk_ = nullptr;
}

bool FrameReader::nextFrame(unsigned char* payload, unsigned& length, uint32_t& proto) {
  unsigned char const* frame;
  unsigned held = buffer_.size() - head_;
  if (held) {
    // Complete a held part frame from the chunk.
    while (chunk_ && chunkPos_ < chunkLength_) {
      unsigned frameSize = held < 2 ? 2 : 2u + buffer_[head_];
      unsigned want = frameSize > held ? frameSize - held : 0;
      if (!want)
        break;
      unsigned rest = chunkLength_ - chunkPos_;
      unsigned take = want < rest ? want : rest;
      appendBytes(buffer_, chunk_ + chunkPos_, take);
      chunkPos_ += take;
      held += take;
    }
    if (held < 2 || held < 2u + buffer_[head_])
      return false;
    frame = buffer_.data() + head_;
    head_ += 2 + frame[0];
  } else if (chunk_ && chunkLength_ - chunkPos_ >= 2 && chunkLength_ - chunkPos_ >= 2u + chunk_[chunkPos_]) {
    frame = chunk_ + chunkPos_;
    chunkPos_ += 2 + frame[0];
  } else {
    return false;
  }
  length = frame[0];
  proto = frame[1];
  if (proto == FRAME_PROTO_SAME)
    proto = previousProto_;
  previousProto_ = proto;
  std::memcpy(payload, frame + 2, length);
  return true;
}

void sendFrames(FrameReader* reader, unsigned char const* data, unsigned length, uint32_t proto) {
  if (!reader || !length || !reader->medium())
    return;
  ByteMedium* medium = reader->medium();
  // Frames are laid out in a block and queued a block at a time, rather than two small queue
  // calls per frame.
  unsigned char block[16 * 257];
  unsigned fill = 0;
  while (length) {
    unsigned piece = length < 255 ? length : 255;
    block[fill] = static_cast<unsigned char>(piece);
    block[fill + 1] = static_cast<unsigned char>(proto);
    std::memcpy(block + fill + 2, data, piece);
    fill += 2 + piece;
    data += piece;
    length -= piece;
    if (!length || fill + 257 > sizeof block) {
      medium->send(block, fill, length == 0);
      fill = 0;
    }
  }
}

}  // namespace ob
