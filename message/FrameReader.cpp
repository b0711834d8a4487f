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
  // Each delivery on the stack holds the reader once; when nothing but these holds is left, the
  // owner has let go inside a callback. Testing for a count of one missed a release inside a
  // nested delivery (its outer one holds too): frames then went on to a freed connection.
  ++deliveries_;
  struct Leave {
    int32_t& deliveries;
    ~Leave() { --deliveries; }
  } leave{deliveries_};
  if (refCount() == deliveries_)
    return;  // let go of inside an outer callback that reads on
  // Re-entered from a frame callback: the outer call's undelivered bytes come before these.
  keepChunkRest();
  // Whole frames go on straight from the medium's bytes: a held part frame is completed from
  // them first, and only an incomplete tail is kept.
  chunk_ = data;
  chunkLength_ = length;
  chunkPos_ = 0;
  // A frame held in the buffer is copied out before its callback, and every position lives in
  // members, so a nested call may grow, shift or empty the buffer and take the chunk over in
  // between. A frame in the chunk is handed on where it lies: a nested call copies the chunk's
  // rest but never changes it, and the medium keeps it until this call returns.
  unsigned char scratch[255];
  unsigned char const* payload;
  unsigned n;
  uint32_t proto;
  for (;;) {
    unsigned char const* frames;
    unsigned length;
    if (run_ && nextRun(frames, length, n, proto)) {
      run_(FrameRun(frames, length, n), proto);
    } else if (nextFrame(scratch, payload, n, proto)) {
      callback_(payload, n, proto);
    } else {
      break;
    }
    if (refCount() == deliveries_)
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

bool FrameReader::nextRun(unsigned char const*& frames, unsigned& length, unsigned& payload,
                          uint32_t& proto) {
  if (head_ != buffer_.size() || !chunk_)
    return false;  // held bytes come first, frame by frame
  unsigned pos = chunkPos_;
  payload = 0;
  proto = previousProto_;
  while (chunkLength_ - pos >= 2 && chunkLength_ - pos >= 2u + chunk_[pos]) {
    uint32_t next = chunk_[pos + 1] == FRAME_PROTO_SAME ? proto : chunk_[pos + 1];
    if (pos != chunkPos_ && next != proto)
      break;
    proto = next;
    payload += chunk_[pos];
    pos += 2u + chunk_[pos];
  }
  if (pos == chunkPos_)
    return false;
  frames = chunk_ + chunkPos_;
  length = pos - chunkPos_;
  chunkPos_ = pos;
  previousProto_ = proto;
  return true;
}

bool FrameReader::nextFrame(unsigned char* scratch, unsigned char const*& payload, unsigned& length,
                            uint32_t& proto) {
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
    std::memcpy(scratch, frame + 2, frame[0]);
    payload = scratch;
  } else if (chunk_ && chunkLength_ - chunkPos_ >= 2 && chunkLength_ - chunkPos_ >= 2u + chunk_[chunkPos_]) {
    frame = chunk_ + chunkPos_;
    chunkPos_ += 2 + frame[0];
    payload = frame + 2;
  } else {
    return false;
  }
  length = frame[0];
  proto = frame[1];
  if (proto == FRAME_PROTO_SAME)
    proto = previousProto_;
  previousProto_ = proto;
  return true;
}

void FrameRun::copyPayload(unsigned char* out) const {
  unsigned pos = 0;
  // Full frames are the common case: a fixed-size move each.
  while (pos < length_ && frames_[pos] == 255) {
    std::memcpy(out, frames_ + pos + 2, 255);
    out += 255;
    pos += 257;
  }
  for (; pos < length_; pos += 2u + frames_[pos]) {
    std::memcpy(out, frames_ + pos + 2, frames_[pos]);
    out += frames_[pos];
  }
}

unsigned FrameRun::take(unsigned char* out, unsigned length) {
  unsigned done = 0;
  while (done < length && at_ < length_) {
    unsigned size = frames_[at_];
    if (size == 255 && !inFrame_ && length - done >= 255) {
      std::memcpy(out + done, frames_ + at_ + 2, 255);  // a whole full frame: a fixed-size move
      done += 255;
      at_ += 257;
      continue;
    }
    unsigned n = size - inFrame_ < length - done ? size - inFrame_ : length - done;
    std::memcpy(out + done, frames_ + at_ + 2 + inFrame_, n);
    done += n;
    inFrame_ += n;
    if (inFrame_ == size) {
      at_ += 2 + size;
      inFrame_ = 0;
    }
  }
  left_ -= done;
  return done;
}

void sendFrames(FrameReader* reader, unsigned char const* data, unsigned length, uint32_t proto) {
  if (!reader || !length || !reader->medium())
    return;
  ByteMedium* medium = reader->medium();
  // The frames are laid out once, straight in the medium's queue. A very large message goes in
  // slices (bounding the room asked for at once); only the last one flushes.
  constexpr unsigned SLICE_FRAMES = 4096;
  while (length) {
    unsigned frames = length / 255 + (length % 255 != 0);
    if (frames > SLICE_FRAMES)
      frames = SLICE_FRAMES;
    unsigned payload = frames * 255 < length ? frames * 255 : length;
    unsigned char* out = medium->sendRoom(payload + 2 * frames);
    for (unsigned full = payload / 255; full; --full) {
      out[0] = 255;
      out[1] = static_cast<unsigned char>(proto);
      std::memcpy(out + 2, data, 255);  // a fixed size: a few wide moves, no call
      out += 257;
      data += 255;
    }
    if (unsigned rest = payload % 255) {
      out[0] = static_cast<unsigned char>(rest);
      out[1] = static_cast<unsigned char>(proto);
      std::memcpy(out + 2, data, rest);
      data += rest;
    }
    length -= payload;
    medium->commitSend(payload + 2 * frames, length == 0);
  }
}

}  // namespace ob
