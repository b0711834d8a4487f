// Two messengers over real loopback media, one the echo end of the other (an accepted socket
// taken over with adopt): large records both ways, in order.
#include <gtest/gtest.h>

#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/ZorvMessenger.h"

using namespace testing_transport;

namespace {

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
    m.set<ob::Raw>(2, ob::bytes(16000, static_cast<unsigned char>(i)));
    mc->send(m);
  }
  ASSERT_TRUE(runUntil([&] { return order.size() == 100; }));
  for (uint32_t i = 0; i < 100; ++i)
    EXPECT_EQ(order[i], i);
}

}  // namespace
