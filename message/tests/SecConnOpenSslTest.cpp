// Our TLS client over a real TCP medium against OpenSSL's own server (`openssl s_server
// -nocert`, anonymous DH), which tools/tlsframe puts behind our frames and makes echo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TestPeer.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/SecConn.h"
#include "runtime/Ostream.h"
#include "runtime/tests/StdoutCapture.h"

using namespace testing_transport;

namespace {

using Bytes = std::vector<unsigned char>;

// The i >> 7 term shifts the sequence from one 256-byte block to the next: with seed 1, byte 0 is
// 1 and byte 256 is 3. A lost or swapped block therefore shows up in a comparison, and the bytes
// repeat only after 32768, more than the 20000 of the longest chunk here.
Bytes pattern(unsigned n, unsigned seed) {
  Bytes v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 29 + seed + (i >> 7));
  return v;
}

// Starts the adapter in front of s_server; port is 0 when it did not start.
std::unique_ptr<ChildProcess> startAdapter(std::vector<std::string> const& extra, uint16_t& port) {
  std::vector<std::string> argv{systemPython(), "-B",
                                std::string(ZORV_SOURCE_DIR) + "/tools/tlsframe/tlsframe.py", "--port", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto adapter = std::make_unique<ChildProcess>(argv);
  std::string line = adapter->lineWith("tlsframe: listening on 127.0.0.1:");
  size_t colon = line.rfind(':');
  port = colon == std::string::npos ? 0 : uint16_t(std::stoul(line.substr(colon + 1)));
  return adapter;
}

class SecConnOpenSslTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can rely on port_ being a
  // listening adapter.
  void SetUp() override {
    adapter_ = startAdapter({}, port_);
    ASSERT_NE(port_, 0) << "the adapter did not start";
  }

  // Declared first and so destroyed last: the adapter process object goes before the final pump
  // and the base context's teardown.
  LoopContext loop_;
  std::unique_ptr<ChildProcess> adapter_;
  uint16_t port_ = 0;
};

TEST_F(SecConnOpenSslTest, DataSentBeforeTheHandshakeComesBackInOrderFromOpenSslsServer) {
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), port_);
  ref_ptr<ob::SecConn> conn = new ob::SecConn(medium, false);
  Bytes echoed;
  conn->setReceiveCallback(
      [&](unsigned char const* d, unsigned n) { echoed.insert(echoed.end(), d, d + n); });
  std::vector<std::string> reasons;
  ref_ptr<IBase> sub = conn->closedCallbacks().connect([&](string r) { reasons.push_back(r.c_str()); });
  Bytes sent;
  // The loop does not run between these sends, so all 20301 bytes are handed over before the
  // handshake can finish. The last chunk is above TLS's 16384-byte record limit and has to span
  // records.
  for (unsigned n : {1u, 300u, 20000u}) {
    Bytes chunk = pattern(n, n);
    conn->send(chunk.data(), n);
    sent.insert(sent.end(), chunk.begin(), chunk.end());
  }
  // A close report ends the wait as well, so a failed handshake shows its reason on the next line
  // instead of a bare timeout.
  ASSERT_TRUE(runUntil([&] { return echoed.size() >= sent.size() || !reasons.empty(); }));
  ASSERT_TRUE(reasons.empty()) << reasons[0];
  EXPECT_TRUE(echoed == sent);
  // And once more after the handshake.
  Bytes more = pattern(5000, 7);
  // The echo is appended to the same vector, so the second comparison starts at this offset.
  size_t before = echoed.size();
  conn->send(more.data(), unsigned(more.size()));
  ASSERT_TRUE(runUntil([&] { return echoed.size() >= before + more.size() || !reasons.empty(); }));
  EXPECT_TRUE(Bytes(echoed.begin() + long(before), echoed.end()) == more);
  EXPECT_TRUE(reasons.empty());
}

TEST_F(SecConnOpenSslTest, ReleasingTheConnectionInsideItsReceiveCallbackIsSafe) {
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), port_);
  // A raw pointer with a reference taken by hand, so that the callback can give up the test's
  // reference while the connection is still delivering.
  ob::SecConn* conn = new ob::SecConn(medium, false);
  conn->addRef();
  medium = nullptr;  // the connection holds the medium through its frame reader
  bool released = false;
  conn->setReceiveCallback([&](unsigned char const*, unsigned) {
    // The echo may arrive in several pieces; the flag keeps a second call from releasing the same
    // reference twice.
    if (!released) {
      released = true;
      conn->release();
    }
  });
  Bytes data = pattern(3000, 1);
  conn->send(data.data(), unsigned(data.size()));
  ASSERT_TRUE(runUntil([&] { return released; }));
  // Runs whatever the loop still has queued, so that late work touching the released connection
  // would happen inside this test.
  loop_.advance(1);
}

TEST(SecConnDh, GroupSizesBelowTheBoundsAreRefusedOrWarned) {
  // openssl s_server itself refuses to serve a group under 1024 bits, so the refusal is shown on
  // the verdict; the warning below runs against a real server.
  struct Case {
    // The rows sit on both sides of each bound: 1023 is refused while 1024 warns, and 2047 warns
    // while 2048 is accepted. Zero bits counts as too small.
    int bits;
    ob::DhVerdict verdict;
  } const cases[] = {
      {0, ob::DhVerdict::Refuse},    {512, ob::DhVerdict::Refuse},  {1023, ob::DhVerdict::Refuse},
      {1024, ob::DhVerdict::Warn},   {1536, ob::DhVerdict::Warn},   {2047, ob::DhVerdict::Warn},
      {2048, ob::DhVerdict::Accept}, {4096, ob::DhVerdict::Accept},
  };
  for (auto const& c : cases)
    EXPECT_EQ(ob::dhGroupVerdict(c.bits), c.verdict) << c.bits;
}

TEST_F(SecConnOpenSslTest, AServerWithA1024BitGroupIsServedWithAWarning) {
  uint16_t port = 0;
  // A second adapter with its own port; the one from SetUp keeps running unused by this
  // connection.
  auto adapter = startAdapter({"--dhparam", std::string(ZORV_TEST_DATA) + "/dh/dh1024.pem"}, port);
  ASSERT_NE(port, 0);
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), port);
  ref_ptr<ob::SecConn> conn = new ob::SecConn(medium, false);
  Bytes echoed;
  conn->setReceiveCallback(
      [&](unsigned char const* d, unsigned n) { echoed.insert(echoed.end(), d, d + n); });
  std::vector<std::string> reasons;
  ref_ptr<IBase> sub = conn->closedCallbacks().connect([&](string r) { reasons.push_back(r.c_str()); });
  Bytes hello = pattern(100, 3);
  stdout_capture::begin();
  conn->send(hello.data(), unsigned(hello.size()));
  bool settled = runUntil([&] { return echoed.size() >= hello.size() || !reasons.empty(); });
  // The runtime's cout may still hold the warning in its buffer, so it is flushed before the
  // capture ends.
  cout << flush;
  std::string log = stdout_capture::end();
  // Checked after the capture has ended, because a fatal assertion returns at once and would leave
  // stdout redirected.
  ASSERT_TRUE(settled);
  EXPECT_NE(log.find("WARNING: weak DH group of 1024 bits"), std::string::npos) << log;
  EXPECT_TRUE(reasons.empty()) << reasons[0];
  EXPECT_TRUE(echoed == hello);
}

}  // namespace
