// The buffering of TLS connections: sends written straight from the caller's bytes or queued,
// records drained into frames in the medium's queue, and incoming records fed to the engine. Sizes
// around records and buffers, many small sends, sends from inside callbacks, input in
// odd splits, bytes of another protocol, a real socket that blocks, and the end of a connection
// while bytes still wait.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/SecConn.h"

using namespace testing_transport;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes pattern(size_t n, unsigned seed) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 11 + seed + (i >> 8) + (i >> 16));
  return v;
}

// Two fake media wired together; each side's bytes are delivered in pieces of `split` bytes
// (0: whole), so that frames and records arrive cut anywhere.
struct Pipe {
  explicit Pipe(unsigned split = 0) : split(split) {
    a = new FakeMedium;
    b = new FakeMedium;
    a->peer = b;
    b->peer = a;
  }
  static bool deliver(FakeMedium* m, unsigned split) {
    if (m->inbox.empty())
      return false;
    Bytes chunk;
    chunk.swap(m->inbox);
    unsigned step = split ? split : unsigned(chunk.size());
    for (size_t pos = 0; pos < chunk.size(); pos += step)
      m->deliver(chunk.data() + pos, unsigned(std::min<size_t>(step, chunk.size() - pos)));
    return true;
  }
  // Moves bytes both ways until nothing moves.
  void run() {
    for (int i = 0; i < 100000; ++i) {
      bool moved = deliver(a.get(), split);
      moved = deliver(b.get(), split) || moved;
      if (!moved)
        return;
    }
    FAIL() << "the pipe never settled";
  }
  unsigned split;
  ref_ptr<FakeMedium> a, b;
};

// A client and an echo server over a pipe, each recording what it received and why it closed.
struct EchoPair {
  explicit EchoPair(unsigned split = 0) : pipe(split) {
    client = new ob::SecConn(pipe.a, false);
    server = new ob::SecConn(pipe.b, true);
    server->setReceiveCallback([this](unsigned char const* d, unsigned n) {
      atServer.insert(atServer.end(), d, d + n);
      server->send(d, n);
    });
    client->setReceiveCallback(
        [this](unsigned char const* d, unsigned n) { atClient.insert(atClient.end(), d, d + n); });
    subClient = client->closedCallbacks().connect([this](string r) { reasons.push_back(r.c_str()); });
    subServer = server->closedCallbacks().connect([this](string r) { reasons.push_back(r.c_str()); });
  }
  // Every byte on both wires went as TLS frames of at most 255 bytes, none empty.
  void expectOnlyTlsFrames() {
    for (FakeMedium* m : {pipe.a.get(), pipe.b.get()}) {
      size_t total = 0;
      for (auto const& f : parseFrames(m->wire)) {
        ASSERT_EQ(f.proto, 3u);
        ASSERT_FALSE(f.data.empty());
        total += 2 + f.data.size();
      }
      EXPECT_EQ(total, m->wire.size()) << "the wire ends inside a frame";
    }
  }

  Pipe pipe;
  ref_ptr<ob::SecConn> client, server;
  Bytes atServer, atClient;
  std::vector<std::string> reasons;
  ref_ptr<IBase> subClient, subServer;
};

class SecConnBufferTest : public ::testing::Test {
 protected:
  LoopContext loop_;
};

// Sizes around a frame, the 4096-byte read steps, a record (16384), 17408 (a memory BIO buffer)
// and far beyond, each once before the handshake and once after it.
TEST_F(SecConnBufferTest, SendsAroundRecordAndBufferSizesComeBackWhole) {
  for (size_t size :
       {size_t(1), size_t(255), size_t(256), size_t(4095), size_t(4097), size_t(16383), size_t(16384),
        size_t(16385), size_t(17407), size_t(17408), size_t(17409), size_t(3 * 16384 + 1), size_t(1) << 20}) {
    SCOPED_TRACE(size);
    EchoPair p;
    Bytes first = pattern(size, 1), second = pattern(size, 2);
    p.client->send(first.data(), unsigned(size));  // queued: the handshake has not begun
    p.pipe.run();
    p.client->send(second.data(), unsigned(size));  // straight to the engine
    p.pipe.run();
    Bytes expect = first;
    expect.insert(expect.end(), second.begin(), second.end());
    EXPECT_TRUE(p.atServer == expect);
    EXPECT_TRUE(p.atClient == expect);
    EXPECT_TRUE(p.reasons.empty()) << p.reasons[0];
    p.expectOnlyTlsFrames();
  }
}

TEST_F(SecConnBufferTest, ManySmallSendsKeepTheirOrderBeforeAndAfterTheHandshake) {
  EchoPair p;
  Bytes expect;
  auto sendSome = [&](unsigned count, unsigned seed) {
    for (unsigned i = 0; i < count; ++i) {
      Bytes piece = pattern(1 + (i * 7 + seed) % 13, i + seed);
      p.client->send(piece.data(), unsigned(piece.size()));
      expect.insert(expect.end(), piece.begin(), piece.end());
    }
  };
  sendSome(2000, 1);
  p.pipe.run();
  sendSome(2000, 2);
  p.pipe.run();
  EXPECT_TRUE(p.atServer == expect);
  EXPECT_TRUE(p.atClient == expect);
  EXPECT_TRUE(p.reasons.empty()) << p.reasons[0];
}

// The server answers each piece it receives with many sends of its own from inside the pump:
// together far more than a record holds, each written as the engine takes it.
TEST_F(SecConnBufferTest, ManySendsFromInsideTheReceiveCallbackLeaveInOrder) {
  for (unsigned piece : {1u, 100u, 5000u, 16384u}) {
    SCOPED_TRACE(piece);
    EchoPair p;
    Bytes expect;
    p.server->setReceiveCallback([&](unsigned char const* d, unsigned n) {
      for (unsigned round = 0; round < 4; ++round) {
        Bytes answer = pattern(piece, d[0] + round);
        answer.insert(answer.end(), d, d + n);
        expect.insert(expect.end(), answer.begin(), answer.end());
        p.server->send(answer.data(), unsigned(answer.size()));
      }
    });
    Bytes data = pattern(100000, 3);
    p.client->send(data.data(), unsigned(data.size()));
    p.pipe.run();
    Bytes more = pattern(7, 4);
    p.client->send(more.data(), unsigned(more.size()));
    p.pipe.run();
    EXPECT_TRUE(p.atClient == expect);
    EXPECT_TRUE(p.reasons.empty()) << p.reasons[0];
  }
}

TEST_F(SecConnBufferTest, InputCutAtAnyPointIsReassembled) {
  for (unsigned split : {1u, 2u, 3u, 5u, 254u, 255u, 256u, 257u, 258u, 4099u, 16389u, 17000u}) {
    SCOPED_TRACE(split);
    EchoPair p(split);
    Bytes login = pattern(40, 5), big = pattern(40000, 6), tail = pattern(3, 7);
    p.client->send(login.data(), unsigned(login.size()));
    p.client->send(big.data(), unsigned(big.size()));
    p.pipe.run();
    p.client->send(tail.data(), unsigned(tail.size()));
    p.pipe.run();
    Bytes expect = login;
    expect.insert(expect.end(), big.begin(), big.end());
    expect.insert(expect.end(), tail.begin(), tail.end());
    EXPECT_TRUE(p.atClient == expect);
    EXPECT_TRUE(p.reasons.empty()) << p.reasons[0];
  }
}

// A peer that answers in another protocol is found on its first bytes (a header the engine
// refuses), not after the length its "header" would announce.
TEST_F(SecConnBufferTest, APeerSpeakingAnotherProtocolFailsOnItsFirstBytes) {
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ref_ptr<ob::SecConn> client = new ob::SecConn(medium, false);
  std::vector<std::string> reasons;
  ref_ptr<IBase> sub = client->closedCallbacks().connect([&](string r) { reasons.push_back(r.c_str()); });
  CoutCapture quiet;
  client->send(reinterpret_cast<unsigned char const*>("hello"), 5);
  std::string text = "HTTP/1.1 400 Bad Request";
  Bytes framed{static_cast<unsigned char>(text.size()), 3};
  framed.insert(framed.end(), text.begin(), text.end());
  medium->deliver(framed);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0].rfind("SSL_read: ", 0), 0u) << reasons[0];
}

// Both ends on real loopback sockets with small socket buffers, so that sends block again and
// again and the media's queues drain in pieces as the far ends read.
TEST_F(SecConnBufferTest, MegabytesBothWaysThroughSocketsThatBlock) {
  Listener listener;
  ref_ptr<ob::Medium> near = new ob::Medium, far = new ob::Medium;
  near->connect(loopbackAddress(), listener.port());
  int accepted = listener.accept();
  ASSERT_GE(accepted, 0);
  int small = 65536;
  ASSERT_EQ(setsockopt(accepted, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(accepted, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  far->adopt(accepted);
  ref_ptr<ob::SecConn> client = new ob::SecConn(near, false);
  ref_ptr<ob::SecConn> server = new ob::SecConn(far, true);
  Bytes atServer, atClient;
  std::vector<std::string> reasons;
  ref_ptr<IBase> s1 = client->closedCallbacks().connect([&](string r) { reasons.push_back(r.c_str()); });
  ref_ptr<IBase> s2 = server->closedCallbacks().connect([&](string r) { reasons.push_back(r.c_str()); });
  server->setReceiveCallback([&](unsigned char const* d, unsigned n) {
    atServer.insert(atServer.end(), d, d + n);
    server->send(d, n);
  });
  client->setReceiveCallback(
      [&](unsigned char const* d, unsigned n) { atClient.insert(atClient.end(), d, d + n); });
  Bytes sent;
  for (unsigned i = 0; i < 12; ++i) {
    Bytes chunk = pattern(100000 + i * 977, i);
    client->send(chunk.data(), unsigned(chunk.size()));
    sent.insert(sent.end(), chunk.begin(), chunk.end());
  }
  ASSERT_TRUE(runUntil([&] { return atClient.size() >= sent.size() || !reasons.empty(); }));
  ASSERT_TRUE(reasons.empty()) << reasons[0];
  EXPECT_TRUE(atServer == sent);
  EXPECT_TRUE(atClient == sent);
  EXPECT_EQ(near->queued(), 0u);
  EXPECT_EQ(far->queued(), 0u);
}

// The engine reads records straight from the frames of the chunk being delivered. A receive
// callback that reads more inside (a nested loop), while later records of that chunk still
// wait, must get every byte once and in order: the chunk's rest before the newer bytes.
TEST_F(SecConnBufferTest, ANestedReadInsideTheReceiveCallbackKeepsTheOrder) {
  // The first records arrive as one chunk (as one read of a real socket gives them), so that the
  // nested read comes while the chunk's later records wait.
  for (size_t size : {size_t(2 * 16384), size_t(3 * 16000 + 100), size_t(200000)}) {
    SCOPED_TRACE(size);
    Pipe pipe;
    ref_ptr<ob::SecConn> client = new ob::SecConn(pipe.a, false);
    ref_ptr<ob::SecConn> server = new ob::SecConn(pipe.b, true);
    Bytes got, first = pattern(size, 4), more = pattern(50000, 9);
    bool armed = false;
    client->setReceiveCallback([&](unsigned char const* d, unsigned n) {
      got.insert(got.end(), d, d + n);
      if (!armed)
        return;
      armed = false;
      server->send(more.data(), unsigned(more.size()));
      Pipe::deliver(pipe.a.get(), 0);  // the nested read
    });
    unsigned char hello = 1;
    client->send(&hello, 1);
    pipe.run();  // the handshake
    server->send(first.data(), unsigned(first.size()));
    armed = true;
    pipe.run();
    Bytes expect = first;
    expect.insert(expect.end(), more.begin(), more.end());
    EXPECT_TRUE(got == expect) << got.size();
  }
}

// The engine's records go straight into frames on the medium: a client's hello is queued there
// as the connection is made, before anything is sent; releasing the connection writes nothing
// more (no closing alert goes out for a connection that is going).
TEST_F(SecConnBufferTest, TheHelloIsQueuedAtOnceAndReleaseWritesNothingMore) {
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ref_ptr<ob::SecConn> conn = new ob::SecConn(medium, false);
  std::vector<Frame> frames = parseFrames(medium->wire);
  ASSERT_FALSE(frames.empty());
  Bytes records;
  for (auto const& f : frames) {
    ASSERT_EQ(f.proto, 3u);
    records.insert(records.end(), f.data.begin(), f.data.end());
  }
  ASSERT_GE(records.size(), 6u);
  EXPECT_EQ(records[0], 22);  // a handshake record
  EXPECT_EQ(records[1], 3);
  EXPECT_EQ(records[5], 1);  // carrying the client's hello
  EXPECT_EQ(records.size(), 5u + ((records[3] << 8) | records[4])) << "one whole record";
  size_t wired = medium->wire.size();
  conn = nullptr;
  EXPECT_EQ(medium->wire.size(), wired);
  EXPECT_TRUE(medium->pending.empty());
}

// Bytes still queued (the handshake never completes) when the connection ends: released by its
// owner, or closed by the medium and then released inside the closed callback. Nothing is sent
// after the end, and the report comes once.
TEST_F(SecConnBufferTest, TheConnectionEndsCleanlyWhileBytesAreQueued) {
  Bytes big = pattern(300000, 8);
  {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ref_ptr<ob::SecConn> conn = new ob::SecConn(medium, false);
    conn->send(big.data(), unsigned(big.size()));
    conn->send(big.data(), 10);
    conn = nullptr;  // frees the queue with the connection
  }
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ob::SecConn* conn = new ob::SecConn(medium, false);
  conn->addRef();
  std::vector<std::string> reasons;
  ref_ptr<IBase> sub = conn->closedCallbacks().connect([&](string r) {
    reasons.push_back(r.c_str());
    conn->send(big.data(), 100);  // still accepted into the queue: the medium took the close
    conn->release();
  });
  conn->send(big.data(), unsigned(big.size()));
  size_t wired = medium->wire.size();
  medium->closeWith("connection closed");
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "connection closed");
  EXPECT_EQ(medium->wire.size(), wired);
  medium->closeWith("again");
  EXPECT_EQ(reasons.size(), 1u);
}

}  // namespace
