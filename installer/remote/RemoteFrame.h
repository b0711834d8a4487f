// The frames of the remote installation exchange (one UDP datagram each, port 5000) and the
// installer's end of the link: numbering, addressing and the acceptance of received frames.
#pragma once

#include "runtime/ByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace installer {

// Wire layout, every integer little-endian: sender MAC (0-5), receiver MAC (6-11, zero in
// broadcasts and while the sender has no peer), zero (12-13), payload length (14-15),
// sequence (16-17), acknowledged sequence (18-19), payload (20-).
constexpr unsigned REMOTE_FRAME_SIZE = 4096;
constexpr unsigned REMOTE_HEADER_SIZE = 20;
constexpr unsigned REMOTE_PAYLOAD_MAX = REMOTE_FRAME_SIZE - REMOTE_HEADER_SIZE;
constexpr uint16_t REMOTE_PORT = 5000;
constexpr unsigned MAC_SIZE = 6;

// One frame buffer, sent or received. Accessors read the header; nothing checks the payload
// length against a datagram's size but acceptFrame.
struct RemoteFrame {
  unsigned char bytes[REMOTE_FRAME_SIZE];

  unsigned char* sender() { return bytes; }
  const unsigned char* sender() const { return bytes; }
  unsigned char* receiver() { return bytes + 6; }
  const unsigned char* receiver() const { return bytes + 6; }
  uint16_t payloadLength() const { return loadLe16(bytes + 14); }
  void setPayloadLength(uint16_t n) { storeLe16(bytes + 14, n); }
  uint16_t sequence() const { return loadLe16(bytes + 16); }
  void setSequence(uint16_t n) { storeLe16(bytes + 16, n); }
  uint16_t acknowledged() const { return loadLe16(bytes + 18); }
  void setAcknowledged(uint16_t n) { storeLe16(bytes + 18, n); }
  unsigned char* payload() { return bytes + REMOTE_HEADER_SIZE; }
  const unsigned char* payload() const { return bytes + REMOTE_HEADER_SIZE; }
  char* text() { return reinterpret_cast<char*>(payload()); }
  const char* text() const { return reinterpret_cast<const char*>(payload()); }
  // Whether the payload (within its length) begins with `tag`.
  bool startsWith(const char* tag) const;
};

// The installer's state of its link to the server. The counters are 32-bit; on the wire only
// their low 16 bits travel, and acceptance compares them modulo 2^16 so that a session may run
// past 65,535 frames.
struct RemoteLink {
  uint32_t seq = 0;           // the last sequence number sent
  uint32_t lastReceived = 0;  // the last sequence number accepted from the peer
  uint32_t lastAcked = 0;     // the acknowledgement put into the last frame built
  unsigned char ownMac[MAC_SIZE] = {};
  unsigned char peerMac[MAC_SIZE] = {};
};

// Numbers and addresses a frame whose payload is already in place: the acknowledgement (and
// lastAcked) become lastReceived, seq is incremented and written.
void buildFrame(RemoteLink& link, RemoteFrame& frame, uint16_t payloadLength);

// Whether a received frame of n bytes (n < 0: nothing received) is the peer's next frame; on
// acceptance lastReceived moves to it. A frame shorter than a header has its header cleared.
[[nodiscard]] bool acceptFrame(RemoteLink& link, RemoteFrame& frame, int n);

void clearMac(unsigned char* address);
bool isZeroMac(const unsigned char* address);
// Zeroes both addresses and the whole buffer: frames are built on clean buffers.
void clearFrame(RemoteFrame& frame);
// Clears the three counters and the peer, as every discovery broadcast and candidate answer does.
void resetLink(RemoteLink& link);

}  // namespace installer
