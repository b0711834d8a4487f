// TLS connections through the frames BIO: a client and a server end of our own over an in-process
// pipe, a server of plain OpenSSL that offers no anonymous suite, and release inside callbacks.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <optional>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "message/SecConn.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "runtime/Ostream.h"
#include "runtime/tests/StdoutCapture.h"

using testing_transport::FakeMedium;
using testing_transport::parseFrames;

namespace {

class SecConnTest : public ::testing::Test {
 protected:
  testing_transport::LoopContext loop_;
};

using Bytes = std::vector<unsigned char>;

// Each medium points at the other with a plain pointer and the references are held here, so the
// pair forms no ownership cycle. A send only fills the other side's inbox; nothing is delivered
// until run().
struct Pipe {
  Pipe() {
    a = new FakeMedium;
    b = new FakeMedium;
    a->peer = b;
    b->peer = a;
  }
  // Moves bytes both ways until nothing moves.
  void run() {
    for (int i = 0; i < 10000; ++i) {
      bool moved = a->flushInbox();
      // flushInbox() stands on the left of the || so that b is flushed even when a has already
      // moved something.
      moved = b->flushInbox() || moved;
      if (!moved)
        return;
    }
    // Reached only when 10000 rounds still moved bytes, which turns an endless exchange into a
    // failure instead of a hang.
    FAIL() << "the pipe never settled";
  }
  ref_ptr<FakeMedium> a, b;
};

// The i >> 8 term makes each 256-byte block differ from the one before: with seed 2, byte 0 is 2
// and byte 256 is 3. The sequence repeats after 65536 bytes.
Bytes pattern(unsigned n, unsigned seed) {
  Bytes v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 13 + seed + (i >> 8));
  return v;
}

TEST_F(SecConnTest, DataSentBeforeTheHandshakeArrivesInOrderAndRepliesFromTheCallbackGoOut) {
  Pipe pipe;
  ref_ptr<ob::SecConn> client = new ob::SecConn(pipe.a, false);
  ref_ptr<ob::SecConn> server = new ob::SecConn(pipe.b, true);
  Bytes atServer, atClient;
  server->setReceiveCallback([&](unsigned char const* d, unsigned n) {
    atServer.insert(atServer.end(), d, d + n);
    server->send(d, n);  // an echo from inside the pump
  });
  client->setReceiveCallback(
      [&](unsigned char const* d, unsigned n) { atClient.insert(atClient.end(), d, d + n); });
  std::vector<std::string> closed;
  ref_ptr<IBase> sub = client->closedCallbacks().connect([&](string r) { closed.push_back(r.c_str()); });
  Bytes login = pattern(40, 1);
  Bytes big = pattern(100000, 2);
  client->send(login.data(), unsigned(login.size()));  // before any handshake byte came back
  // Still no byte has reached the server, so the client has to keep both pieces, 100040 bytes in
  // all, in the order they were sent.
  client->send(big.data(), unsigned(big.size()));
  pipe.run();
  // The server echoes what it gets, so both ends must hold the same bytes: login first, then big.
  Bytes expect = login;
  expect.insert(expect.end(), big.begin(), big.end());
  EXPECT_EQ(atServer, expect);
  EXPECT_EQ(atClient, expect);
  EXPECT_TRUE(closed.empty()) << closed[0];
  // Every TLS byte travelled as proto-3 frames.
  for (auto const& f : parseFrames(pipe.a->wire))
    ASSERT_EQ(f.proto, 3u);
  EXPECT_NE(client->describe().find("SecConn("), std::string_view::npos);
}

TEST_F(SecConnTest, OurServerEndOffersAGroupTheClientTakesWithoutAWarning) {
  // The library's automatic choice gives the AES-128 anonymous suites a 1024-bit group, which our
  // own client end would log as weak.
  Pipe pipe;
  ref_ptr<ob::SecConn> client = new ob::SecConn(pipe.a, false);
  ref_ptr<ob::SecConn> server = new ob::SecConn(pipe.b, true);
  Bytes atServer;
  server->setReceiveCallback(
      [&](unsigned char const* d, unsigned n) { atServer.insert(atServer.end(), d, d + n); });
  Bytes hello = pattern(10, 4);
  // The capture spans the send and the whole exchange, so anything logged while the handshake runs
  // is in the text.
  stdout_capture::begin();
  client->send(hello.data(), unsigned(hello.size()));
  pipe.run();
  cout << flush;
  std::string log = stdout_capture::end();
  EXPECT_EQ(atServer, hello);
  // Looks for a shorter piece than the full warning, so a weak group of another size would be
  // found too.
  EXPECT_EQ(log.find("DH group"), std::string::npos) << log;
}

TEST_F(SecConnTest, ReleasingTheConnectionInsideItsReceiveCallbackEndsThePump) {
  Pipe pipe;
  ob::SecConn* client = new ob::SecConn(pipe.a, false);
  client->addRef();
  ref_ptr<ob::SecConn> server = new ob::SecConn(pipe.b, true);
  int calls = 0;
  // No flag guards the release here: a second call would release again, and the call count below
  // is what shows that the pump stopped.
  client->setReceiveCallback([&](unsigned char const*, unsigned) {
    ++calls;
    client->release();
  });
  server->setReceiveCallback([&](unsigned char const* d, unsigned n) {});
  Bytes hello = pattern(10, 3);
  // This first run completes the handshake. The server's callback sends nothing back, so calls is
  // still 0 after it.
  client->send(hello.data(), 10);
  pipe.run();
  // More than one 16384-byte TLS record can hold, so the client still has data to deliver when the
  // first callback releases it.
  Bytes many = pattern(20000, 4);
  server->send(many.data(), unsigned(many.size()));
  pipe.run();
  EXPECT_EQ(calls, 1);
}

// A server made of OpenSSL alone whose only suite needs a certificate it does not have.
TEST_F(SecConnTest, AServerWithoutAnAnonymousSuiteEndsTheConnectionWithAReadError) {
  // This medium has no peer: the client's bytes stay in wire, and the test carries them to the
  // OpenSSL server and back by hand.
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ref_ptr<ob::SecConn> client = new ob::SecConn(medium, false);
  std::vector<std::string> closed;
  ref_ptr<IBase> sub = client->closedCallbacks().connect([&](string r) { closed.push_back(r.c_str()); });
  client->send(reinterpret_cast<unsigned char const*>("hi"), 2);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ASSERT_TRUE(ctx);
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx, "ECDHE-RSA-AES128-GCM-SHA256"), 1);
  // The cipher list does not govern TLS 1.3 suites, so the cap at 1.2 leaves the listed suite as
  // the only one on offer.
  SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
  SSL* ssl = SSL_new(ctx);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  // The SSL object takes ownership of both BIOs, so SSL_free at the end frees them too.
  SSL_set_bio(ssl, in, out);
  SSL_set_accept_state(ssl);
  for (auto const& f : parseFrames(medium->wire))
    BIO_write(in, f.data.data(), int(f.data.size()));
  EXPECT_LE(SSL_do_handshake(ssl), 0);
  // OpenSSL keeps its error queue per thread. Entries left by this server would otherwise be there
  // when the client, on the same thread, asks for the result of its own read.
  ERR_clear_error();
  Bytes answer;
  unsigned char buf[4096];
  int n;
  while ((n = BIO_read(out, buf, sizeof buf)) > 0)
    answer.insert(answer.end(), buf, buf + n);
  ASSERT_FALSE(answer.empty()) << "the server sends an alert";
  Bytes framedAnswer;
  // A frame's length is one byte, so the answer is cut into pieces of at most 255, each led by its
  // length and proto 3: 300 bytes would become frames of 255 and 45.
  for (size_t pos = 0; pos < answer.size(); pos += 255) {
    size_t k = std::min<size_t>(255, answer.size() - pos);
    framedAnswer.push_back(static_cast<unsigned char>(k));
    framedAnswer.push_back(3);
    framedAnswer.insert(framedAnswer.end(), answer.begin() + pos, answer.begin() + pos + k);
  }
  medium->deliver(framedAnswer);
  ASSERT_EQ(closed.size(), 1u);
  // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
  // reason is left open.
  EXPECT_EQ(closed[0].rfind("SSL_read: ", 0), 0u) << closed[0];
  // Failed: nothing more goes out or comes in.
  size_t wired = medium->wire.size();
  client->send(reinterpret_cast<unsigned char const*>("more"), 4);
  // The same alert again must not produce a second close report.
  medium->deliver(framedAnswer);
  EXPECT_EQ(medium->wire.size(), wired);
  EXPECT_EQ(closed.size(), 1u);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
}

}  // namespace
