// Frame reassembly and frame cutting.
#include "message/FrameReader.h"

#include <immintrin.h>

#include <climits>
#include <cstring>

#include "base/CallerHold.h"
#include "message/ByteAppend.h"

namespace ob {

namespace {

// Full frames (255 data bytes each) are the bulk of a stream: their data moves in fixed-size
// steps, four 64-byte moves each (the last one overlapping) where the processor has them.

// Moves the data of the whole full frames at `frames` (headers included, `length` bytes of
// frames from there on) to `out`, back to back, until a frame that is not full or `most`
// frames; answers the frames moved.
unsigned unframeFullPlain(unsigned char* out, unsigned char const* frames, unsigned length, unsigned most) {
  unsigned moved = 0;
  for (unsigned pos = 0; moved < most && length - pos >= 257 && frames[pos] == 255; pos += 257, ++moved)
    std::memcpy(out + 255 * size_t(moved), frames + pos + 2, 255);  // a fixed size: no call
  return moved;
}

__attribute__((target("avx512f"))) unsigned unframeFullWide(unsigned char* out, unsigned char const* frames,
                                                            unsigned length, unsigned most) {
  unsigned moved = 0;
  for (unsigned pos = 0; moved < most && length - pos >= 257 && frames[pos] == 255; pos += 257, ++moved) {
    unsigned char const* from = frames + pos + 2;
    unsigned char* to = out + 255 * size_t(moved);
    __m512i a = _mm512_loadu_si512(from), b = _mm512_loadu_si512(from + 64);
    __m512i c = _mm512_loadu_si512(from + 128), d = _mm512_loadu_si512(from + 191);
    _mm512_storeu_si512(to, a);
    _mm512_storeu_si512(to + 64, b);
    _mm512_storeu_si512(to + 128, c);
    _mm512_storeu_si512(to + 191, d);
  }
  return moved;
}

// Lays out `count` full frames of `proto` at `out` with the data at `data`.
void frameFullPlain(unsigned char* out, unsigned char const* data, unsigned count, unsigned char proto) {
  for (; count; --count, out += 257, data += 255) {
    out[0] = 255;
    out[1] = proto;
    std::memcpy(out + 2, data, 255);
  }
}

__attribute__((target("avx512f"))) void frameFullWide(unsigned char* out, unsigned char const* data,
                                                      unsigned count, unsigned char proto) {
  for (; count; --count, out += 257, data += 255) {
    __m512i a = _mm512_loadu_si512(data), b = _mm512_loadu_si512(data + 64);
    __m512i c = _mm512_loadu_si512(data + 128), d = _mm512_loadu_si512(data + 191);
    out[0] = 255;
    out[1] = proto;
    _mm512_storeu_si512(out + 2, a);
    _mm512_storeu_si512(out + 66, b);
    _mm512_storeu_si512(out + 130, c);
    _mm512_storeu_si512(out + 193, d);
  }
}

bool wideMoves() {
  static bool const wide = __builtin_cpu_supports("avx512f");
  return wide;
}

unsigned unframeFull(unsigned char* out, unsigned char const* frames, unsigned length, unsigned most) {
  return wideMoves() ? unframeFullWide(out, frames, length, most)
                     : unframeFullPlain(out, frames, length, most);
}

void frameFull(unsigned char* out, unsigned char const* data, unsigned count, unsigned char proto) {
  if (wideMoves())
    frameFullWide(out, data, count, proto);
  else
    frameFullPlain(out, data, count, proto);
}

}  // namespace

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
  // A release inside a nested delivery must stop this one too: frames would go on to a freed
  // connection.
  CallerHold<FrameReader> hold(this, deliveries_);
  if (hold.released())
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
    if (hold.released())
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
  unsigned full = unframeFull(out, frames_, length_, UINT_MAX);
  unsigned pos = 257 * full;
  out += 255 * full;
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
      // Whole full frames, as many as fit.
      unsigned full = unframeFull(out + done, frames_ + at_, length_ - at_, (length - done) / 255);
      done += 255 * full;
      at_ += 257 * full;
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
    unsigned full = payload / 255;
    frameFull(out, data, full, static_cast<unsigned char>(proto));
    out += 257 * full;
    data += 255 * full;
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
