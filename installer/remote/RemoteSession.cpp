// Discovery, broadcasts and retried requests of the remote installation (see RemoteSession.h).
#include "installer/remote/RemoteSession.h"

#include "installer/remote/FileTransfer.h"
#include "installer/remote/OfferText.h"

#include <errno.h>
#include <sys/select.h>

#include <cstdio>
#include <cstring>

namespace installer {
namespace {

// Finds an installation server on the local network and swaps single frames with it.
// discoverServer runs the cycle: broadcastFrame sends a DSCV question and starts a one-second
// wait, receiveFrame spends that wait looking for an OFFR, and sendWithRetry confirms the chosen
// offer with a YACK. The three share the session's link, wait time and active interface, so a
// broadcast must come before a receive, and a receive must succeed before the YACK is built. The
// cycle ends with a new FileTransfer that borrows the session's interface and link.
constexpr uint64_t yackTimeout = 1000000;
// With one second a try, an unanswered YACK costs about five seconds (times remoteWaitScale)
// before discovery broadcasts again.
constexpr unsigned yackTries = 5;

timeval fromMicros(uint64_t micros) {
  timeval t{};
  t.tv_sec = time_t(micros / 1000000u);
  t.tv_usec = suseconds_t(micros % 1000000u);
  return t;
}

}  // namespace

unsigned remoteWaitScale = 1;

bool broadcastFrame(RemoteSession& session, RemoteFrame& frame, uint16_t payloadLength) {
  // The count is raised before the test, so the 60th broadcast since the last scan goes out on
  // freshly scanned interfaces.
  if (++session.broadcastCount >= rescanBroadcasts) {
    releaseInterfaces(session.interfaces);
    session.interfaces = openNetInterfaces(session.procNetDev);
    session.broadcastCount = 0;
  }
  session.wait = fromMicros(uint64_t(1000000) * remoteWaitScale);
  // Must follow a rescan: the old index could point past the end of the new list or at another
  // interface.
  session.active = -1;
  resetLink(session.link);
  for (NetInterface* interface : session.interfaces) {
    memcpy(session.link.ownMac, interface->mac, MAC_SIZE);
    buildFrame(session.link, frame, payloadLength);
    // Puts the numbering back, so that the next interface also sends a first frame rather than a
    // continuation of this one.
    resetLink(session.link);
    int length = int(payloadLength) + int(REMOTE_HEADER_SIZE);
    if (sendDatagram(*interface, frame, unsigned(length)) != length)
      return false;
  }
  return true;
}

bool receiveFrame(RemoteSession& session, RemoteFrame& buffer, const char* tag) {
  for (;;) {
    fd_set ready;
    FD_ZERO(&ready);
    int top = -1;
    for (NetInterface* interface : session.interfaces) {
      // FD_SET on a descriptor of FD_SETSIZE or more would write outside the set. If no socket
      // qualifies, top stays -1 and select merely sleeps out the wait, which still paces the
      // broadcasts.
      if (interface->socket >= 0 && interface->socket < FD_SETSIZE) {
        FD_SET(interface->socket, &ready);
        top = interface->socket > top ? interface->socket : top;
      }
    }
    // select leaves the time not yet waited in session.wait: a later wait of this discovery
    // round goes on with what is left of its second.
    int n = select(top + 1, &ready, nullptr, nullptr, &session.wait);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    for (unsigned i = 0; i < session.interfaces.size(); ++i) {
      NetInterface& interface = *session.interfaces[i];
      if (interface.socket < 0 || !FD_ISSET(interface.socket, &ready))
        continue;
      // Reads on past unwanted frames until the socket would block, since one readiness report can
      // stand for several queued datagrams.
      for (;;) {
        int got = receiveDatagram(interface, buffer);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
          break;
        // Each candidate is judged against a fresh link holding the address of the interface it
        // came in on, as a first answer must be.
        resetLink(session.link);
        memcpy(session.link.ownMac, interface.mac, MAC_SIZE);
        if (!acceptFrame(session.link, buffer, got) || isZeroMac(buffer.receiver()) ||
            buffer.payloadLength() == 0 || !buffer.startsWith(tag))
          continue;
        session.active = int(i);
        memcpy(session.link.peerMac, buffer.sender(), MAC_SIZE);
        return true;
      }
    }
  }
}

int sendWithRetry(NetInterface& interface, RemoteLink& link, const RemoteFrame& frame, RemoteFrame& answer,
                  uint64_t timeout, unsigned tries) {
  int length = int(frame.payloadLength()) + int(REMOTE_HEADER_SIZE);
  for (unsigned attempt = 0; attempt < tries; ++attempt) {
    if (sendDatagram(interface, frame, unsigned(length)) != length)
      return -1;
    // Fixed once per try, so unrelated frames that wake select cannot prolong the wait.
    uint64_t deadline = nowMicros() + timeout * remoteWaitScale;
    for (;;) {
      uint64_t now = nowMicros();
      if (now >= deadline)
        break;
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(interface.socket, &ready);
      timeval left = fromMicros(deadline - now);
      int n = select(interface.socket + 1, &ready, nullptr, nullptr, &left);
      // The datagram lands in `answer` before it is checked, so after a result of -1 the buffer
      // may hold a rejected frame.
      int got = n > 0 ? receiveDatagram(interface, answer) : -1;
      if (acceptFrame(link, answer, got))
        return got;
    }
  }
  return -1;
}

void discoverServer(RemoteSession& session, const char* line2, const char* line3, const char* label,
                    char* offer, bool& keep) {
  keep = false;
  RemoteFrame request;
  RemoteFrame answer;
  for (;;) {
    clearFrame(request);
    int n = snprintf(request.text(), REMOTE_PAYLOAD_MAX, "%s\n%s\n%s\n%s\n%s\n%s\n", "DSCV", line2, line3,
                     label, "i386", "0.0");
    // snprintf reports the length it wanted, not what it wrote, so the size passed on is capped at
    // the payload maximum.
    unsigned length = n < 0 ? 0 : unsigned(n) + 1;  // the terminating NUL is sent too
    (void)broadcastFrame(session, request,
                         uint16_t(length > REMOTE_PAYLOAD_MAX ? REMOTE_PAYLOAD_MAX : length));
    bool accepted = false;
    while (!accepted && receiveFrame(session, answer, "OFFR")) {
      bool offerKeep = false;
      if (!parseOffer(answer.text(), answer.payloadLength(), offer, offerKeep))
        continue;  // a malformed or too long offer: wait on without a new broadcast
      // The keep flag belongs to the offer being accepted; one from an offer whose YACK went
      // unanswered must not carry over to another offer.
      keep = offerKeep;
      RemoteFrame yack;
      clearFrame(yack);
      memcpy(yack.text(), "YACK\n", 5);
      buildFrame(session.link, yack, 5);
      // The reply overwrites `answer`; the offer text has to be parsed into `offer` before this
      // point.
      if (sendWithRetry(*session.activeInterface(), session.link, yack, answer, yackTimeout, yackTries) < 0)
        break;  // back to a new broadcast
      accepted = true;
    }
    if (!accepted)
      continue;
    delete session.transfer;
    session.transfer = new FileTransfer;
    // Both pointers are borrowed: the transfer is usable only while the session and its interface
    // records live.
    session.transfer->interface = session.activeInterface();
    session.transfer->link = &session.link;
    return;
  }
}

void releaseSession(RemoteSession& session) {
  // The transfer goes first because it points at one of the interface records released below.
  delete session.transfer;
  session.transfer = nullptr;
  releaseInterfaces(session.interfaces);
  session.active = -1;
}

}  // namespace installer
