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
  if (!buffer_.empty()) {
    // Complete the frame held back from the last chunk, then go on in the new bytes.
    if (buffer_.size() < 2) {
      unsigned take = 2 - buffer_.size() < length ? 2 - buffer_.size() : length;
      appendBytes(buffer_, data, take);
      data += take;
      length -= take;
      if (buffer_.size() < 2)
        return;
    }
    unsigned need = 2 + buffer_[0] - buffer_.size();
    unsigned take = need < length ? need : length;
    appendBytes(buffer_, data, take);
    data += take;
    length -= take;
    if (take < need)
      return;
    if (deliver(buffer_.data(), buffer_.size()) < 0)
      return;
    buffer_.clear();
  }
  // Whole frames go on straight from the medium's bytes; only an incomplete tail is kept.
  long used = deliver(data, length);
  if (used >= 0)
    appendBytes(buffer_, data + used, length - unsigned(used));
}

long FrameReader::deliver(unsigned char const* data, unsigned length) {
  unsigned pos = 0;
  while (length - pos >= 2) {
    unsigned frameLength = data[pos];
    if (length - pos < 2 + frameLength)
      break;
    uint32_t proto = data[pos + 1];
    if (proto == FRAME_PROTO_SAME)
      proto = previousProto_;
    previousProto_ = proto;
    callback_(data + pos + 2, frameLength, proto);
    if (refCount() == 1)
      return -1;  // released inside the callback: the caller's hold frees us on the way out
    pos += 2 + frameLength;
  }
  return long(pos);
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
