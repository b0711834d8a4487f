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

// Whole frames of one proto lying one after another in a received chunk (valid during the call
// that hands them on), with a read position in their data.
class FrameRun {
 public:
  FrameRun(unsigned char const* frames, unsigned length, unsigned payload)
      : frames_(frames), length_(length), payload_(payload) {}
  // The data bytes of all the frames together.
  unsigned payload() const { return payload_; }
  // Copies the frames' data, in order, to `out` (payload() bytes).
  void copyPayload(unsigned char* out) const;
  // Copies up to `length` data bytes from the read position on to `out` and moves the position
  // past them; answers the bytes copied (0 at the end).
  unsigned take(unsigned char* out, unsigned length);
  // Data bytes from the read position on.
  unsigned left() const { return left_; }
  // Calls f(data, length) for each frame in order.
  template <class F>
  void forEach(F&& f) const {
    for (unsigned pos = 0; pos < length_; pos += 2u + frames_[pos])
      f(frames_ + pos + 2, unsigned(frames_[pos]));
  }

 private:
  unsigned char const* frames_;
  unsigned length_;
  unsigned payload_;
  unsigned at_ = 0;       // the frame holding the read position
  unsigned inFrame_ = 0;  // data bytes of that frame already taken
  unsigned left_ = payload_;
};

class FrameReader final : public RefCounted {
 public:
  using FrameCallback = function<void(unsigned char const*, unsigned, uint32_t)>;
  using RunCallback = function<void(FrameRun const&, uint32_t)>;

  // Installs itself as the medium's data callback.
  FrameReader(ByteMedium* medium, FrameCallback callback);

  // The medium's data callback. The frame callback may release the reader (and its owner): the
  // reader then stops before touching its buffer again. It may also run a nested message loop
  // that delivers more bytes: the nested call takes over the bytes the outer one has not handed
  // on yet, so every frame goes out once and in order, and the outer call then returns.
  void input(unsigned char const* data, unsigned length);

  ByteMedium* medium() const { return medium_; }
  // From now on, whole frames that lie in a chunk go to `callback` in runs of one proto, one call
  // per run; frames completed from held bytes still go to the frame callback one by one. Only for
  // a receiver that takes a whole run in before it runs anything that may deliver more bytes (a
  // nested message loop): the reader has passed the whole run when the call begins.
  void setRunCallback(RunCallback callback) { run_ = static_cast<RunCallback&&>(callback); }

 private:
  ~FrameReader() override;
  // Takes the next whole frame, from the held bytes first, then from the chunk being delivered;
  // false when no whole frame is left. The payload is a frame of the chunk where it lies, or a
  // held frame copied to scratch.
  bool nextFrame(unsigned char* scratch, unsigned char const*& payload, unsigned& length, uint32_t& proto);
  // Takes the whole frames of one proto that follow in the chunk (nothing held before them);
  // false when none.
  bool nextRun(unsigned char const*& frames, unsigned& length, unsigned& payload, uint32_t& proto);
  // Moves the undelivered rest of the chunk into buffer_.
  void keepChunkRest();

  ref_ptr<ByteMedium> medium_;
  FrameCallback callback_;
  RunCallback run_;
  // Bytes from head_ on are received and not yet delivered (at most a part frame, except after a
  // nested call took over a chunk's rest).
  vector<unsigned char> buffer_;
  unsigned head_ = 0;
  // The medium's chunk being delivered in place (it lies in the shared read area), or null.
  unsigned char const* chunk_ = nullptr;
  unsigned chunkLength_ = 0;
  unsigned chunkPos_ = 0;
  uint32_t previousProto_ = FRAME_PROTO_SAME;
  // Calls of input on the stack (a frame callback may read more in a nested loop).
  int32_t deliveries_ = 0;
};

// Queues data on the reader's medium as frames of `proto`, laid out in the medium's own queue;
// only the end flushes, so a whole message leaves in one write. Nothing for length 0 or a null
// reader.
void sendFrames(FrameReader* reader, unsigned char const* data, unsigned length, uint32_t proto);

}  // namespace ob
