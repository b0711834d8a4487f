// PlainConn: the messenger's bytes in the clear as frames of one proto on a byte medium.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "message/ByteMedium.h"
#include "message/Conn.h"
#include "message/FrameReader.h"

namespace ob {

class PlainConn : public Conn {
 public:
  // Takes over the medium's data and close callbacks.
  PlainConn(ByteMedium* medium, uint32_t proto = FRAME_PROTO_PLAIN);

  string describe() const override;
  void send(unsigned char const* data, unsigned length) override;

  uint32_t proto() const { return proto_; }
  FrameReader* frameReader() const { return reader_; }

 protected:
  ~PlainConn() override;

  // The data of each frame of our own proto.
  virtual void frameInput(unsigned char const* data, unsigned length);
  void onFrame(unsigned char const* data, unsigned length, uint32_t proto);
  void onMediumClosed(string reason);
  // The medium's log prefix, or an empty text once the reader is gone.
  string mediumPrefix() const;
  // Stops all further input: no frame arrives after this.
  void dropReader();

  uint32_t proto_;
  ref_ptr<FrameReader> reader_;
  // Frames of other protos dropped so far. A peer can send any number: the first is logged, then
  // only the count, at each power of ten.
  uint64_t foreignFrames_ = 0;
};

}  // namespace ob
