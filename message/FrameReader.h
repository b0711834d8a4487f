// Frames on a byte medium: [length 0..255][proto][data]. FrameReader reassembles them from the
// medium's chunks; sendFrames cuts outgoing data into frames of at most 255 bytes.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "message/ByteMedium.h"

namespace ob {

inline constexpr uint32_t FRAME_PROTO_PLAIN = 1;
inline constexpr uint32_t FRAME_PROTO_TLS = 3;
// On the wire: "the proto of the previous frame"; also the reader's starting previous proto.
inline constexpr uint32_t FRAME_PROTO_SAME = 0xFF;

class FrameReader final : public RefCounted {
 public:
  using FrameCallback = function<void(unsigned char const*, unsigned, uint32_t)>;

  // Installs itself as the medium's data callback.
  FrameReader(ByteMedium* medium, FrameCallback callback);

  // The medium's data callback. The frame callback may release the reader (and its owner): the
  // reader then stops before touching its buffer again.
  void input(unsigned char const* data, unsigned length);

  ByteMedium* medium() const { return medium_; }

 private:
  ~FrameReader() override;
  // Hands on the whole frames at the start of the bytes; answers the bytes they took, or -1
  // when the reader was released inside the frame callback.
  long deliver(unsigned char const* data, unsigned length);

  ref_ptr<ByteMedium> medium_;
  FrameCallback callback_;
  vector<unsigned char> buffer_;
  uint32_t previousProto_ = FRAME_PROTO_SAME;
};

// Queues data on the reader's medium as frames of `proto`; only the last piece flushes, so a whole
// message leaves in one write. Nothing for length 0 or a null reader.
void sendFrames(FrameReader* reader, unsigned char const* data, unsigned length, uint32_t proto);

}  // namespace ob
