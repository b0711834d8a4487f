// A messenger let go of inside a reply callback that runs within a nested read (a callback that
// runs a message loop, which receives more records): the records still in its buffer are not
// handed on afterwards, as they are not when it is let go of outside a nested read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "message/PlainConn.h"
#include "message/ReplyStatus.h"
#include "message/ZorvMessenger.h"

using testing_transport::FakeMedium;

namespace {

// The reply to request `id` as the server writes it: the record (u16 big-endian length, flat
// form) in plain frames.
std::vector<unsigned char> replyBytes(uint32_t id) {
  ob::message m;
  m.set<ob::U32>(ob::SYS_REQID, id);
  m.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REPLY);
  m.set<ob::U32>(ob::SYS_STATUS, ob::STATUS_OK);
  ob::bytes flat = m.flatten();
  // Sized at once: g++ 12 -O3 took the growth of a 4-byte vector by insert for a copy past its end.
  std::vector<unsigned char> out(4 + flat.size());
  out[0] = static_cast<unsigned char>(flat.size() + 2);
  out[1] = ob::FRAME_PROTO_PLAIN;
  out[2] = static_cast<unsigned char>(flat.size() >> 8);
  out[3] = static_cast<unsigned char>(flat.size());
  std::copy(flat.begin(), flat.end(), out.begin() + 4);
  return out;
}

class MessengerNestedReleaseTest : public ::testing::Test {
 protected:
  testing_transport::LoopContext loop_;
};

TEST_F(MessengerNestedReleaseTest, NoReplyIsHandedOnAfterTheMessengerIsLetGoInsideANestedRead) {
  struct Case {
    char const* what;
    uint32_t releaseIn;  // the reply whose callback lets go of the messenger
  } const cases[] = {
      {"first reply of the nested read", 2},
      {"a later reply of the nested read", 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ob::ZorvMessenger* messenger = new ob::ZorvMessenger(new ob::PlainConn(medium));
    messenger->addRef();
    std::vector<unsigned char> nested;
    for (uint32_t id : {2u, 3u, 4u}) {
      std::vector<unsigned char> r = replyBytes(id);
      nested.insert(nested.end(), r.begin(), r.end());
    }
    std::vector<std::string> heard;
    ref_ptr<ob::MessengerHandler> handles[4];
    for (uint32_t i = 0; i < 4; ++i) {
      ob::message request;
      request.setPath1(ob::SYS_TO, 13);
      handles[i] = messenger->send(request, [&, i](ob::message const& reply) {
        uint32_t id = i + 1;
        heard.push_back(std::to_string(id) + (ob::isErrorReply(reply) ? " failed" : " answered"));
        if (id == 1)
          medium->deliver(nested);  // the nested read
        else if (id == c.releaseIn)
          messenger->release();  // the last reference
      });
    }
    medium->deliver(replyBytes(1));
    std::vector<std::string> expect;
    for (uint32_t id = 1; id <= c.releaseIn; ++id)
      expect.push_back(std::to_string(id) + " answered");
    EXPECT_EQ(heard, expect);
    // The requests left open hear that the connection went, from the loop.
    loop_.advance(1);
    for (uint32_t id = c.releaseIn + 1; id <= 4; ++id)
      expect.push_back(std::to_string(id) + " failed");
    EXPECT_EQ(heard, expect);
  }
}

}  // namespace
