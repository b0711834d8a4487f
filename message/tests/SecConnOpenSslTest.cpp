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

using namespace testing_transport;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes pattern(unsigned n, unsigned seed) {
  Bytes v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 29 + seed + (i >> 7));
  return v;
}

class SecConnOpenSslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adapter_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        systemPython(), "-B", std::string(ZORV_SOURCE_DIR) + "/tools/tlsframe/tlsframe.py", "--port", "0"});
    std::string line = adapter_->lineWith("tlsframe: listening on 127.0.0.1:");
    size_t colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << "the adapter did not start";
    port_ = uint16_t(std::stoul(line.substr(colon + 1)));
  }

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
  for (unsigned n : {1u, 300u, 20000u}) {
    Bytes chunk = pattern(n, n);
    conn->send(chunk.data(), n);
    sent.insert(sent.end(), chunk.begin(), chunk.end());
  }
  ASSERT_TRUE(runUntil([&] { return echoed.size() >= sent.size() || !reasons.empty(); }));
  ASSERT_TRUE(reasons.empty()) << reasons[0];
  EXPECT_TRUE(echoed == sent);
  // And once more after the handshake.
  Bytes more = pattern(5000, 7);
  size_t before = echoed.size();
  conn->send(more.data(), unsigned(more.size()));
  ASSERT_TRUE(runUntil([&] { return echoed.size() >= before + more.size() || !reasons.empty(); }));
  EXPECT_TRUE(Bytes(echoed.begin() + long(before), echoed.end()) == more);
  EXPECT_TRUE(reasons.empty());
}

TEST_F(SecConnOpenSslTest, ReleasingTheConnectionInsideItsReceiveCallbackIsSafe) {
  ref_ptr<ob::Medium> medium = new ob::Medium;
  medium->connect(loopbackAddress(), port_);
  ob::SecConn* conn = new ob::SecConn(medium, false);
  conn->addRef();
  medium = nullptr;  // the connection holds the medium through its frame reader
  bool released = false;
  conn->setReceiveCallback([&](unsigned char const*, unsigned) {
    if (!released) {
      released = true;
      conn->release();
    }
  });
  Bytes data = pattern(3000, 1);
  conn->send(data.data(), unsigned(data.size()));
  ASSERT_TRUE(runUntil([&] { return released; }));
  loop_.advance(1);
}

}  // namespace
