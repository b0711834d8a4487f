// Frame reassembly and frame cutting.
#include "message/FrameReader.h"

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
  if (length)
    appendBytes(buffer_, data, length);
  unsigned pos = 0;
  while (buffer_.size() - pos >= 2) {
    unsigned frameLength = buffer_[pos];
    if (buffer_.size() - pos < 2 + frameLength)
      break;
    uint32_t proto = buffer_[pos + 1];
    if (proto == FRAME_PROTO_SAME)
      proto = previousProto_;
    previousProto_ = proto;
    callback_(buffer_.data() + pos + 2, frameLength, proto);
    if (refCount() == 1)
      return;  // released inside the callback: `hold` frees us on the way out
    pos += 2 + frameLength;
  }
  if (pos)
    buffer_.erase(buffer_.begin(), buffer_.begin() + pos);
}

void sendFrames(FrameReader* reader, unsigned char const* data, unsigned length, uint32_t proto) {
  if (!reader || !length || !reader->medium())
    return;
  ByteMedium* medium = reader->medium();
  while (length) {
    unsigned piece = length < 255 ? length : 255;
    unsigned char header[2] = {static_cast<unsigned char>(piece), static_cast<unsigned char>(proto)};
    medium->send(header, 2, false);
    medium->send(data, piece, piece == length);
    data += piece;
    length -= piece;
  }
}

}  // namespace ob
