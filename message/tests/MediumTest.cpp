// The TCP medium against plain loopback sockets: bytes queued before the connection is up, the
// one close report of each way a connection ends, large reads and the answers given between
// them, release inside the medium's own callbacks, and a connect with no private message id left.
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "base/MessageWindow.h"
#include "message/IoArea.h"
#include "message/Medium.h"
#include "platform/WinSock.h"

using namespace testing_transport;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes pattern(unsigned n) {
  Bytes v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 31 + (i >> 9));
  return v;
}

std::string errorText(int error) {
  return std::to_string(error) + ":" + std::strerror(error);
}

class MediumTest : public ::testing::Test {
 protected:
  // A medium whose callbacks record everything into the test.
  ref_ptr<ob::Medium> makeMedium() {
    ref_ptr<ob::Medium> m = new ob::Medium;
    m->setDataCallback([this](unsigned char const* d, unsigned n) {
      if (!d)
        ++connectedSignals_;
      else
        received_.insert(received_.end(), d, d + n);
    });
    m->setCloseCallback([this](string reason) { reasons_.push_back(reason.c_str()); });
    return m;
  }
  // Lets the loop run over everything pending, so that a second report would have come.
  void settle() {
    platform::pumpUntilIdle();
    loop_.advance(1);
  }

  LoopContext loop_;
  int connectedSignals_ = 0;
  Bytes received_;
  std::vector<std::string> reasons_;
};

TEST_F(MediumTest, BytesQueuedBeforeTheConnectionLeaveInOrderAndTheAnswerComesBack) {
  Listener listener;
  ref_ptr<ob::Medium> medium = makeMedium();
  medium->connect(loopbackAddress(), listener.port());
  Bytes header = {3, 1}, small = {'a', 'b', 'c'}, big = pattern(300000);
  medium->send(header.data(), 2, false);
  medium->send(small.data(), 3, true);
  medium->send(big.data(), unsigned(big.size()), true);
  EXPECT_FALSE(medium->connected());
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  Bytes atPeer;
  Bytes expect = header;
  expect.insert(expect.end(), small.begin(), small.end());
  expect.insert(expect.end(), big.begin(), big.end());
  ASSERT_TRUE(runUntil([&] {
    (void)readAvailable(peer, atPeer);
    return atPeer.size() >= expect.size();
  }));
  EXPECT_TRUE(atPeer == expect);
  EXPECT_EQ(connectedSignals_, 1);
  EXPECT_EQ(medium->queued(), 0u);
  Bytes answer = pattern(20000);
  ASSERT_EQ(::send(peer, answer.data(), answer.size(), 0), ssize_t(answer.size()));
  ASSERT_TRUE(runUntil([&] { return received_.size() >= answer.size(); }));
  EXPECT_TRUE(received_ == answer);
  EXPECT_EQ(std::string(medium->name().c_str()), "127.0.0.1:" + std::to_string(listener.port()));
  EXPECT_TRUE(reasons_.empty());
  ::close(peer);
}

TEST_F(MediumTest, EachEndOfAConnectionGivesExactlyItsOneReason) {
  // A refused port.
  {
    RefusingPort refusing;
    ref_ptr<ob::Medium> medium = makeMedium();
    medium->connect(loopbackAddress(), refusing.port());
    ASSERT_TRUE(runUntil([&] { return !reasons_.empty(); }));
    settle();
    EXPECT_EQ(reasons_, std::vector<std::string>{"connect failed: " + errorText(ECONNREFUSED)});
    EXPECT_EQ(connectedSignals_, 0);
  }
  // A peer that closes, after sending a little: the data comes first, then one report, though
  // both the end of the stream and the close event are seen.
  reasons_.clear();
  connectedSignals_ = 0;
  received_.clear();
  {
    Listener listener;
    ref_ptr<ob::Medium> medium = makeMedium();
    medium->connect(loopbackAddress(), listener.port());
    int peer = listener.accept();
    ASSERT_TRUE(runUntil([&] { return connectedSignals_ == 1; }));
    ASSERT_EQ(::send(peer, "bye", 3, 0), 3);
    ::close(peer);
    ASSERT_TRUE(runUntil([&] { return !reasons_.empty(); }));
    settle();
    EXPECT_EQ(reasons_, std::vector<std::string>{"connection closed"});
    EXPECT_EQ(std::string(received_.begin(), received_.end()), "bye");
    // Bytes given after the close stay with the medium.
    medium->send(received_.data(), 3, true);
    settle();
    EXPECT_EQ(medium->queued(), 3u);
    EXPECT_EQ(reasons_.size(), 1u);
  }
  // A server that never answers the connect: its accept queue is full, so the handshake is
  // never completed, and the virtual clock runs out the time-out.
  reasons_.clear();
  connectedSignals_ = 0;
  received_.clear();
  {
    Listener listener(0);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(listener.port());
    a.sin_addr.s_addr = loopbackAddress();
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ref_ptr<ob::Medium> medium = makeMedium();
    medium->connect(loopbackAddress(), listener.port());
    loop_.advance(ob::CONNECT_TIMEOUT_MS - 1);
    EXPECT_TRUE(reasons_.empty());
    loop_.advance(1);
    settle();
    EXPECT_EQ(reasons_, std::vector<std::string>{"connection timeout"});
    EXPECT_EQ(connectedSignals_, 0);
    ::close(filler);
  }
}

// A peer that does not read: the socket takes part and the rest waits in the queue, given through
// send and through room in the queue itself; it all leaves in order once the peer reads.
TEST_F(MediumTest, ABacklogTheSocketCannotTakeLeavesInOrderOnceThePeerReads) {
  Listener listener;
  ref_ptr<ob::Medium> medium = makeMedium();
  medium->connect(loopbackAddress(), listener.port());
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(runUntil([&] { return connectedSignals_ == 1; }));
  int small = 65536;
  ASSERT_EQ(setsockopt(medium->socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  Bytes expect;
  for (unsigned i = 0; i < 40; ++i) {
    Bytes piece = pattern(50000 + i * 101);
    piece[0] = static_cast<unsigned char>(i);
    if (i % 2) {
      medium->send(piece.data(), unsigned(piece.size()), i % 4 == 1);
    } else {
      unsigned char* room = medium->sendRoom(unsigned(piece.size()));
      std::memcpy(room, piece.data(), piece.size());
      medium->commitSend(unsigned(piece.size()), true);
    }
    expect.insert(expect.end(), piece.begin(), piece.end());
  }
  settle();
  EXPECT_GT(medium->queued(), 0u) << "the socket took everything at once";
  Bytes atPeer;
  ASSERT_TRUE(runUntil([&] {
    (void)readAvailable(peer, atPeer);
    return atPeer.size() >= expect.size();
  }));
  EXPECT_TRUE(atPeer == expect);
  EXPECT_EQ(medium->queued(), 0u);
  EXPECT_TRUE(reasons_.empty());
  ::close(peer);
}

// A burst is read in chunks of up to the read area, not 8 KB steps, and what the data callback
// sends in answer to a chunk is on the wire before the next chunk of the same burst is handed on
// (not held until the whole burst is read).
TEST_F(MediumTest, ABurstComesInLargeChunksAndEachChunksAnswerLeavesBeforeTheNext) {
  Listener listener;
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), listener.port());
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  int big = 1 << 20;
  ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &big, sizeof big), 0);
  struct Chunk {
    unsigned size;
    size_t answersAtPeer;  // answer bytes the peer held when the chunk was handed on
  };
  std::vector<Chunk> chunks;
  Bytes received, atPeer;
  medium->setDataCallback([&](unsigned char const* d, unsigned n) {
    if (!d)
      return;
    (void)readAvailable(peer, atPeer);
    chunks.push_back({n, atPeer.size()});
    received.insert(received.end(), d, d + n);
    unsigned char answer[4] = {'a', 'n', 's', static_cast<unsigned char>(chunks.size())};
    medium->send(answer, 2, false);
    medium->send(answer + 2, 2, true);
  });
  ASSERT_TRUE(runUntil([&] { return medium->connected(); }));
  ASSERT_GE(setsockopt(medium->socket(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big), 0);
  Bytes burst = pattern(3 * ob::IO_READ_AREA + 1000);
  size_t sent = 0;
  ASSERT_TRUE(runUntil([&] {
    while (sent < burst.size()) {
      ssize_t n = ::send(peer, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0)
        break;
      sent += size_t(n);
    }
    (void)readAvailable(peer, atPeer);
    return received.size() >= burst.size() && atPeer.size() >= 4 * chunks.size();
  }));
  EXPECT_TRUE(received == burst);
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_GT(chunks[0].size, 8192u) << "read in small steps";
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_LE(chunks[i].size, ob::IO_READ_AREA);
    EXPECT_EQ(chunks[i].answersAtPeer, 4 * i)
        << "chunk " << i << " came before the answers to the earlier ones left";
  }
  Bytes answers;
  for (size_t i = 1; i <= chunks.size(); ++i)
    answers.insert(answers.end(), {'a', 'n', 's', static_cast<unsigned char>(i)});
  EXPECT_TRUE(atPeer == answers);
  ::close(peer);
}

// A data callback that sends a request and then waits for the answer in a nested message loop
// (a modal dialog, say): the request must leave while it waits, not when the callback returns.
TEST_F(MediumTest, ARequestSentInsideTheDataCallbackLeavesWhileTheCallbackWaitsInANestedLoop) {
  Listener listener;
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), listener.port());
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  Bytes atPeer, received;
  bool answered = false, waited = false;
  medium->setDataCallback([&](unsigned char const* d, unsigned n) {
    if (!d)
      return;
    received.insert(received.end(), d, d + n);
    if (waited)
      return;
    waited = true;
    unsigned char request[] = {'r', 'e', 'q'};
    medium->send(request, 3, true);
    answered = runUntil(
        [&] {
          (void)readAvailable(peer, atPeer);
          if (atPeer.size() == 3 && received.size() == 1)
            (void)::send(peer, "A", 1, MSG_NOSIGNAL);  // the answer, read by the nested loop
          return received.size() >= 2;
        },
        5);
  });
  ASSERT_TRUE(runUntil([&] { return medium->connected(); }));
  ASSERT_EQ(::send(peer, "Q", 1, MSG_NOSIGNAL), 1);
  ASSERT_TRUE(runUntil([&] { return waited; }));
  EXPECT_TRUE(answered) << "the request stayed queued while the callback waited";
  EXPECT_EQ(std::string(atPeer.begin(), atPeer.end()), "req");
  EXPECT_EQ(std::string(received.begin(), received.end()), "QA");
  ::close(peer);
}

// Writes leave at once on a connected and on an adopted socket: the kernel would otherwise hold
// a write's small tail until the peer acknowledged the write before it, and a peer waiting for
// that tail may hold its acknowledgement back for 40 ms.
TEST_F(MediumTest, ConnectedAndAdoptedSocketsSendWithoutWaitingForAcknowledgements) {
  auto noDelay = [](int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
  };
  Listener listener;
  ref_ptr<ob::Medium> near = makeMedium(), far = new ob::Medium;
  near->connect(loopbackAddress(), listener.port());
  far->adopt(listener.accept());
  ASSERT_TRUE(runUntil([&] { return near->connected() && far->connected(); }));
  EXPECT_TRUE(noDelay(near->socket()));
  EXPECT_TRUE(noDelay(far->socket()));
}

TEST_F(MediumTest, TheOwnerMayReleaseTheMediumInsideItsCallbacks) {
  Listener listener;
  // Inside the data callback, while the read is in progress.
  {
    ob::Medium* medium = new ob::Medium;
    medium->addRef();
    bool released = false;
    medium->setDataCallback([&](unsigned char const* d, unsigned) {
      if (d && !released) {
        released = true;
        medium->release();
      }
    });
    medium->connect(loopbackAddress(), listener.port());
    int peer = listener.accept();
    ASSERT_EQ(::send(peer, "x", 1, 0), 1);
    ASSERT_TRUE(runUntil([&] { return released; }));
    settle();
    ::close(peer);
  }
  // Inside the close callback.
  {
    ob::Medium* medium = new ob::Medium;
    medium->addRef();
    bool released = false;
    medium->setCloseCallback([&](string) {
      released = true;
      medium->release();
    });
    medium->connect(loopbackAddress(), listener.port());
    int peer = listener.accept();
    ::close(peer);
    ASSERT_TRUE(runUntil([&] { return released; }));
    settle();
  }
}

TEST_F(MediumTest, StrayEventsAreLoggedAndMessagesAfterTheCloseAreIgnored) {
  Listener listener;
  ref_ptr<ob::Medium> medium = makeMedium();
  medium->connect(loopbackAddress(), listener.port());
  int peer = listener.accept();
  ASSERT_TRUE(runUntil([&] { return connectedSignals_ == 1; }));
  HWND window = sharedMessageWindow()->getHandle();
  UINT id = UINT(medium->messageId());
  WPARAM socket = WPARAM(medium->socket());
  {
    CoutCapture log;
    ASSERT_TRUE(PostMessageW(window, id, socket, WSAMAKESELECTREPLY(WORD(FD_OOB), 0)));
    settle();
    EXPECT_NE(log.text().find(std::string(medium->logPrefix().c_str()) + "unexpected event: 4"),
              std::string::npos)
        << log.text();
  }
  ::close(peer);
  ASSERT_TRUE(runUntil([&] { return !reasons_.empty(); }));
  // A late read report, and one that claims an error, change nothing.
  ASSERT_TRUE(PostMessageW(window, id, socket, WSAMAKESELECTREPLY(WORD(FD_READ), 0)));
  ASSERT_TRUE(PostMessageW(window, id, socket, WSAMAKESELECTREPLY(WORD(FD_WRITE), WORD(ECONNRESET))));
  settle();
  EXPECT_EQ(reasons_, std::vector<std::string>{"connection closed"});
  EXPECT_TRUE(received_.empty());
}

TEST_F(MediumTest, WithNoPrivateIdLeftConnectReportsTooManyConnections) {
  MessageWindow* window = sharedMessageWindow();
  ASSERT_NE(window, nullptr);
  std::vector<int> taken;
  for (int id; (id = window->allocMessageId(nullptr)) >= 0;)
    taken.push_back(id);
  {
    ref_ptr<ob::Medium> medium = makeMedium();
    medium->connect(loopbackAddress(), 9);
    settle();
    EXPECT_EQ(reasons_, std::vector<std::string>{"too many connections"});
  }
  EXPECT_EQ(window->allocator().freeCount(), 0u);
  for (int id : taken)
    window->freeMessageId(uint32_t(id));
}

}  // namespace
