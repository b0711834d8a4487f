// Fuzz entry for what the installer takes from the installation server: a received datagram
// through acceptFrame, and the offer and file-header texts of accepted frames. The first input
// byte picks the link's state; the rest is the datagram.
#include "installer/remote/FileTransfer.h"
#include "installer/remote/OfferText.h"
#include "installer/remote/RemoteFrame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace installer;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > 1 + REMOTE_FRAME_SIZE)
    return 0;
  uint8_t state = data[0];
  ++data;
  --size;
  RemoteLink link;
  const unsigned char own[6] = {2, 0, 0, 0, 0, 0xAA};
  memcpy(link.ownMac, own, 6);
  if (state & 1) {
    const unsigned char peer[6] = {2, 0, 0, 0, 0, 1};
    memcpy(link.peerMac, peer, 6);
  }
  link.seq = (state & 2) ? 70000 : 1;
  link.lastReceived = (state & 4) ? 65535 : 1;
  auto* frame = static_cast<RemoteFrame*>(malloc(sizeof(RemoteFrame)));
  memset(frame->bytes, 0xCD, sizeof frame->bytes);
  memcpy(frame->bytes, data, size);
  if (acceptFrame(link, *frame, int(size))) {
    // Only the datagram's bytes, in an exact-size copy: a parser reading past them trips ASan.
    unsigned length = frame->payloadLength();
    char* payload = static_cast<char*>(malloc(length ? length : 1));
    memcpy(payload, frame->payload(), length);
    char offer[offerLineMax + 1];
    bool keep = false;
    if (parseOffer(payload, length, offer, keep) && strlen(offer) > offerLineMax)
      abort();
    FileTransfer transfer;
    if (parseFileHeader(transfer, payload, length) == FileHeader::file &&
        (transfer.fileSize < 0 || strlen(transfer.name) > 79))
      abort();
    (void)frame->startsWith("FILE");
    free(payload);
  }
  free(frame);
  return 0;
}
