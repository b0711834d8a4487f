// The installer's session with an installation server: its interfaces, the link, discovery by
// broadcast and the one-frame-each-way exchange with retries.
#pragma once

#include "installer/remote/NetInterface.h"
#include "installer/remote/RemoteFrame.h"
#include "runtime/Vector.h"

#include <sys/time.h>

#include <cstdint>

namespace installer {

struct FileTransfer;

// Lives on the stack of the remote installation; owns its interface records and the current
// transfer (releaseSession frees both).
struct RemoteSession {
  vector<NetInterface*> interfaces;
  int active = -1;  // index of the interface the server answered on; -1 while none
  RemoteLink link;
  FileTransfer* transfer = nullptr;
  unsigned broadcastCount = 0;
  timeval wait{};  // what is left of the current discovery wait
  // Where the interface scan reads (tests point it at a copy).
  const char* procNetDev = "/proc/net/dev";

  NetInterface* activeInterface() const { return active >= 0 ? interfaces[unsigned(active)] : nullptr; }
};

// Broadcasts appear this often before the interfaces are closed and scanned again.
constexpr unsigned rescanBroadcasts = 60;

// Every wait for an answer (a discovery round, each try of a request) lasts this many times its
// protocol value. The installer keeps 1; tests whose server answers in the end stretch it, so
// that a machine busy enough to stall the server for seconds does not turn a late answer into a
// lost one (a request gave up after 300 tries of 20 ms).
extern unsigned remoteWaitScale;

// Sends the frame's payload as a broadcast on every interface (each with its own address,
// sequence 1, acknowledgement 0, zero receiver) and forgets any server; false when a send fails.
[[nodiscard]] bool broadcastFrame(RemoteSession& session, RemoteFrame& frame, uint16_t payloadLength);

// Waits, for what is left of the session's wait time, for an answer on any interface that is
// addressed to that interface, numbered as a first answer and begins with `tag`. The first one
// makes its interface active and its sender the peer.
[[nodiscard]] bool receiveFrame(RemoteSession& session, RemoteFrame& buffer, const char* tag);

// Sends the frame and waits up to `timeout` microseconds for the peer's answer, up to `tries`
// times (the same frame, same sequence number, each time). The accepted answer's byte count,
// or -1.
[[nodiscard]] int sendWithRetry(NetInterface& interface, RemoteLink& link, const RemoteFrame& frame,
                                RemoteFrame& answer, uint64_t timeout, unsigned tries);

// Broadcasts DSCV and waits for an offer until one is accepted with YACK. The offer line (at most
// 512 characters) goes to `offer` (513 bytes); `keep` tells whether this offer said "keep".
// Creates the session's transfer on the answering interface.
void discoverServer(RemoteSession& session, const char* line2, const char* line3, const char* label,
                    char* offer, bool& keep);

// Releases the transfer and every interface.
void releaseSession(RemoteSession& session);

}  // namespace installer
