// Two ends over real loopback media, one on an accepted socket taken over with adopt: large
// records both ways through messengers, and a large TLS send that must leave whole although the
// peer says nothing after the handshake.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/SecConn.h"
#include "message/ZorvMessenger.h"

using namespace testing_transport;

namespace {

// Both tests connect one medium to a listener, hand the accepted socket to a second, and wrap each
// in a connection, adding messengers in the first test. Everything runs on one thread: receive
// callbacks fill local vectors while runUntil pumps the loop, so results are checked only after it
// returns.
class MediumEchoTest : public ::testing::Test {
 protected:
  LoopContext loop_;
};

TEST_F(MediumEchoTest, RecordsGoToTheEchoEndAndComeBackInOrder) {
  Listener listener;
  ref_ptr<ob::Medium> near = new ob::Medium, far = new ob::Medium;
  near->connect(loopbackAddress(), listener.port());
  far->adopt(listener.accept());
  ref_ptr<ob::PlainConn> client = new ob::PlainConn(near), server = new ob::PlainConn(far);
  ref_ptr<ob::ZorvMessenger> mc = new ob::ZorvMessenger(client), ms = new ob::ZorvMessenger(server);
  ob::ZorvMessenger* echo = ms.get();
  ref_ptr<ob::MessengerHandler> hs = ms->addHandler([echo](ob::message const& msg) {
    ob::message back = msg;
    // The reply goes to a fixed id because hc does not exist yet; it arrives only if hc is given
    // 1001.
    back.setPath1(ob::SYS_TO, 1001);
    echo->send(back);
  });
  std::vector<uint32_t> order;
  ref_ptr<ob::MessengerHandler> hc = mc->addHandler([&](ob::message const& msg) {
    EXPECT_EQ(msg.get<ob::Raw>(2).size(), 16000u);
    order.push_back(msg.get<ob::U32>(1));
  });
  for (uint32_t i = 0; i < 100; ++i) {
    ob::message m;
    m.setPath1(ob::SYS_TO, hs->id());
    m.set<ob::U32>(1, i);
    // At 255 bytes a frame, 16000 bytes need at least 63 frames, so each record must be
    // reassembled.
    m.set<ob::Raw>(2, ob::bytes(16000, static_cast<unsigned char>(i)));
    mc->send(m);
  }
  // Stopping here on a shortfall keeps order[i] below within range.
  ASSERT_TRUE(runUntil([&] { return order.size() == 100; }));
  for (uint32_t i = 0; i < 100; ++i)
    EXPECT_EQ(order[i], i);
}

TEST_F(MediumEchoTest, ALargeTlsSendLeavesWholeThoughThePeerStaysQuiet) {
  Listener listener;
  ref_ptr<ob::Medium> near = new ob::Medium, far = new ob::Medium;
  near->connect(loopbackAddress(), listener.port());
  far->adopt(listener.accept());
  ref_ptr<ob::SecConn> client = new ob::SecConn(near, false), server = new ob::SecConn(far, true);
  std::vector<unsigned char> got;
  server->setReceiveCallback([&](unsigned char const* d, unsigned n) { got.insert(got.end(), d, d + n); });
  unsigned char hello = 'h';
  client->send(&hello, 1);
  ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));  // the handshake is over
  std::vector<unsigned char> big(300000);
  // i * 7 alone repeats every 256 bytes; the shift makes byte 2048 a 1 where byte 0 is 0, so
  // displaced blocks show.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
  client->send(big.data(), unsigned(big.size()));
  // The total is 300001, as the hello byte stays at the front of got.
  ASSERT_TRUE(runUntil([&] { return got.size() == 1 + big.size(); }, 20));
  EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin() + 1));
}

}  // namespace
