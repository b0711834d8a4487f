// Receiving again from inside a callback: a reply callback runs a nested message loop (as a popup
// menu or a modal dialog does) while more records arrive on the same real loopback connection.
// Every reply must arrive once, in order, and no read may touch bytes that were handed on or
// overwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/ReplyStatus.h"
#include "message/ZorvMessenger.h"

using namespace testing_transport;

namespace {

// The reply to request `id` as the server writes it: the record (u16 big-endian length, flat
// form) cut into plain frames of at most 255 bytes.
std::vector<unsigned char> replyBytes(uint32_t id, unsigned payload) {
  ob::message m;
  m.set<ob::U32>(ob::SYS_REQID, id);
  m.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REPLY);
  m.set<ob::U32>(ob::SYS_STATUS, ob::STATUS_OK);
  m.set<ob::Raw>(1, ob::bytes(payload, static_cast<unsigned char>(id)));
  ob::bytes flat = m.flatten();
  std::vector<unsigned char> record{static_cast<unsigned char>(flat.size() >> 8),
                                    static_cast<unsigned char>(flat.size())};
  record.insert(record.end(), flat.begin(), flat.end());
  std::vector<unsigned char> out;
  for (size_t pos = 0; pos < record.size(); pos += 255) {
    size_t n = std::min<size_t>(255, record.size() - pos);
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(static_cast<unsigned char>(ob::FRAME_PROTO_PLAIN));
    out.insert(out.end(), record.begin() + long(pos), record.begin() + long(pos + n));
  }
  return out;
}

void writeAll(int fd, std::vector<unsigned char> const& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    done += size_t(n);
  }
}

class ReentryTest : public ::testing::Test {
 protected:
  LoopContext loop_;
};

TEST_F(ReentryTest, ANestedLoopInsideAReplyCallbackReceivesTheRestOnceAndInOrder) {
  struct Case {
    char const* what;
    unsigned payload;  // bytes of each reply's raw field
    // How much of the second reply goes with the first write; the rest, with the third reply,
    // is written from inside the first reply's callback.
    unsigned secondSplit;
  } const cases[] = {
      {"second reply whole in the outer read", 1500, 100},
      {"second reply cut mid-frame", 1500, 41},
      {"second reply cut in its length prefix", 1500, 0},
      {"small replies", 10, 100},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Listener listener;
    ref_ptr<ob::Medium> near = new ob::Medium;
    near->connect(loopbackAddress(), listener.port());
    int far = listener.accept();
    ASSERT_GE(far, 0);
    ref_ptr<ob::PlainConn> conn = new ob::PlainConn(near);
    ref_ptr<ob::ZorvMessenger> messenger = new ob::ZorvMessenger(conn);
    ASSERT_TRUE(runUntil([&] { return near->connected(); }));

    std::vector<std::string> order;
    std::vector<unsigned char> second = replyBytes(2, c.payload);
    size_t split = c.secondSplit ? std::min<size_t>(second.size(), c.secondSplit) : 3;
    std::vector<unsigned char> laterPart(second.begin() + long(split), second.end());
    std::vector<unsigned char> third = replyBytes(3, c.payload);
    laterPart.insert(laterPart.end(), third.begin(), third.end());
    auto check = [&](ob::message const& reply, uint32_t id) {
      EXPECT_EQ(reply.get<ob::U32>(ob::SYS_STATUS), ob::STATUS_OK);
      EXPECT_EQ(reply.get<ob::Raw>(1), ob::bytes(c.payload, static_cast<unsigned char>(id)));
    };
    ob::message a, b, d;
    ref_ptr<ob::MessengerHandler> ha = messenger->send(a, [&](ob::message const& reply) {
      check(reply, 1);
      order.push_back("1 begins");
      writeAll(far, laterPart);
      EXPECT_TRUE(runUntil([&] { return order.size() == 3; }));
      order.push_back("1 ends");
    });
    ref_ptr<ob::MessengerHandler> hb = messenger->send(b, [&](ob::message const& reply) {
      check(reply, 2);
      order.push_back("2");
    });
    ref_ptr<ob::MessengerHandler> hd = messenger->send(d, [&](ob::message const& reply) {
      check(reply, 3);
      order.push_back("3");
    });
    // The first reply and the start of the second leave in one write, so that one read takes
    // both and the second is still undelivered when the first callback nests.
    std::vector<unsigned char> first = replyBytes(1, c.payload);
    first.insert(first.end(), second.begin(), second.begin() + long(split));
    writeAll(far, first);
    ASSERT_TRUE(runUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"1 begins", "2", "3", "1 ends"}));
    ::close(far);
  }
}

}  // namespace
