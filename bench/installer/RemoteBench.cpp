// A 64 MB file through readRemoteData from an in-process answering end on loopback UDP, side by
// side with a bare request/answer loop over the same blocks and the same peer. Goal: the
// protocol code stays within 1.2 times the bare loop ("ratio").
#include "installer/remote/FileTransfer.h"
#include "installer/tests/RemoteLoopbackPeer.h"

#include "bench/runtime/SideBySide.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <string>

namespace {

constexpr size_t fileSize = 64u << 20;

const std::string& fileData() {
  static std::string data = [] {
    std::string s(fileSize, '\0');
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = char(i * 2654435761u >> 24);
    return s;
  }();
  return data;
}

bool network() {
  static bool ready = [] {
    std::string why;
    // A namespace of our own keeps port 5000 free; without one, the host's loopback serves.
    (void)remotetest::privateLoopback(why);
    return true;
  }();
  return ready;
}

// The whole file through retrieveFileHeader and readRemoteData in 4096-byte reads.
size_t throughProtocol(std::string& why) {
  remotetest::LoopbackPeer peer;
  if (!peer.start(fileData(), installer::REMOTE_PAYLOAD_MAX, why))
    return 0;
  installer::FileTransfer transfer;
  transfer.interface = &peer.interface();
  transfer.link = &peer.link();
  if (retrieveFileHeader(transfer) != installer::FileHeader::file)
    return 0;
  static char buffer[4096];
  size_t total = 0;
  for (int n; (n = readRemoteData(transfer, buffer, sizeof buffer)) > 0;)
    total += size_t(n);
  return total;
}

// The same requests and blocks with nothing but a header written and checked.
size_t bareLoop(std::string& why) {
  remotetest::LoopbackPeer peer;
  if (!peer.start(fileData(), installer::REMOTE_PAYLOAD_MAX, why))
    return 0;
  installer::NetInterface& own = peer.interface();
  installer::RemoteFrame request{};
  installer::RemoteFrame answer;
  memcpy(request.sender(), remotetest::LoopbackPeer::ownMac, 6);
  memcpy(request.receiver(), remotetest::LoopbackPeer::peerMac, 6);
  memcpy(request.payload(), "RETR", 4);
  request.setPayloadLength(4);
  static char buffer[4096];
  size_t total = 0;
  for (uint16_t seq = 1;; ++seq) {
    request.setSequence(seq);
    request.setAcknowledged(uint16_t(seq));
    (void)sendto(own.socket, request.bytes, 24, 0, reinterpret_cast<sockaddr*>(&own.broadcast),
                 sizeof own.broadcast);
    pollfd p{own.socket, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0)
      return total;
    ssize_t n = recv(own.socket, answer.bytes, sizeof answer.bytes, 0);
    if (n < 20 || answer.sequence() != uint16_t(seq + 1))
      return total;
    if (seq == 1)
      continue;  // the header
    if (answer.payloadLength() == 0)
      return total;
    memcpy(buffer, answer.payload(), answer.payloadLength());
    total += answer.payloadLength();
  }
}

void BM_ReadRemoteData64MB(benchmark::State& state) {
  network();
  fileData();
  std::string why;
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(throughProtocol(why)); },
      [&] { benchmark::DoNotOptimize(bareLoop(why)); });
  if (!why.empty())
    state.SkipWithError(why.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize));
}
BENCHMARK(BM_ReadRemoteData64MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
