// Frame building and acceptance of the remote installation link (see RemoteFrame.h).
#include "installer/remote/RemoteFrame.h"

#include <cstring>

namespace installer {

bool RemoteFrame::startsWith(const char* tag) const {
  size_t n = strlen(tag);
  return payloadLength() >= n && n <= REMOTE_PAYLOAD_MAX && memcmp(payload(), tag, n) == 0;
}

void buildFrame(RemoteLink& link, RemoteFrame& frame, uint16_t payloadLength) {
  frame.setPayloadLength(payloadLength);
  link.lastAcked = link.lastReceived;
  frame.setAcknowledged(uint16_t(link.lastAcked));
  ++link.seq;
  frame.setSequence(uint16_t(link.seq));
  memcpy(frame.sender(), link.ownMac, MAC_SIZE);
  memcpy(frame.receiver(), link.peerMac, MAC_SIZE);
}

bool acceptFrame(RemoteLink& link, RemoteFrame& frame, int n) {
  if (n < int(REMOTE_HEADER_SIZE)) {
    memset(frame.bytes, 0, REMOTE_HEADER_SIZE);
    return false;
  }
  if (n > int(REMOTE_FRAME_SIZE) || unsigned(n) - REMOTE_HEADER_SIZE != frame.payloadLength())
    return false;
  if (memcmp(frame.sender(), link.ownMac, MAC_SIZE) == 0)
    return false;  // our own broadcast, looped back
  if (!isZeroMac(frame.receiver())) {
    if (memcmp(frame.receiver(), link.ownMac, MAC_SIZE) != 0)
      return false;
  } else if (!isZeroMac(link.peerMac)) {
    return false;
  }
  if (!isZeroMac(link.peerMac) && memcmp(frame.sender(), link.peerMac, MAC_SIZE) != 0)
    return false;
  // The acknowledgement may not be ahead of what we sent. Its 16 bits are placed at or below
  // seq: before the numbering wraps this is "ack <= seq", afterwards it stays meaningful
  // instead of refusing every frame once seq passes 65,535.
  uint32_t behind = uint16_t(link.seq - frame.acknowledged());
  if (behind > link.seq)
    return false;
  // The next sequence number, modulo 2^16: comparing 32-bit values would refuse every frame
  // after sequence 65,535 and stall a long session.
  if (frame.sequence() != uint16_t(link.lastReceived + 1))
    return false;
  ++link.lastReceived;
  return true;
}

void clearMac(unsigned char* address) {
  memset(address, 0, MAC_SIZE);
}

bool isZeroMac(const unsigned char* address) {
  for (unsigned i = 0; i < MAC_SIZE; ++i) {
    if (address[i])
      return false;
  }
  return true;
}

void clearFrame(RemoteFrame& frame) {
  clearMac(frame.sender());
  clearMac(frame.receiver());
  memset(frame.bytes, 0, sizeof frame.bytes);
}

void resetLink(RemoteLink& link) {
  link.seq = 0;
  link.lastReceived = 0;
  link.lastAcked = 0;
  clearMac(link.peerMac);
}

}  // namespace installer
