// A connection let go of inside a frame callback of a nested read (a receive callback that runs
// a message loop, which reads more from the medium): no frame reaches it afterwards, neither from
// the nested chunk nor from the rest of the outer one.
#include <gtest/gtest.h>

#include <vector>

#include "TransportFakes.h"
#include "message/PlainConn.h"

using testing_transport::FakeMedium;

namespace {

class FrameNestedReleaseTest : public ::testing::Test {
 protected:
  testing_transport::LoopContext loop_;
};

// Frames of proto 1 carrying one byte each.
std::vector<unsigned char> frames(std::vector<unsigned char> const& bytes) {
  std::vector<unsigned char> out;
  for (unsigned char b : bytes) {
    out.push_back(1);
    out.push_back(1);
    out.push_back(b);
  }
  return out;
}

TEST_F(FrameNestedReleaseTest, NoFrameReachesAConnectionLetGoInsideANestedRead) {
  struct Case {
    char const* what;
    std::vector<unsigned char> outer, nested;
    unsigned char releaseAt;  // the byte whose callback lets go of the connection
    std::vector<unsigned char> expect;
  };
  // The nested read hands on the outer chunk's rest first, then its own chunk.
  Case const cases[] = {
      {"outer rest, handed on by the nested read", {1, 2, 3}, {10, 11, 12}, 2, {1, 2}},
      {"first of the nested chunk", {1, 2, 3}, {10, 11, 12}, 10, {1, 2, 3, 10}},
      {"last of the nested chunk", {1, 2, 3}, {10, 11, 12}, 12, {1, 2, 3, 10, 11, 12}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ob::PlainConn* conn = new ob::PlainConn(medium);
    conn->addRef();
    std::vector<unsigned char> got;
    bool nestedDone = false;
    std::vector<unsigned char> nestedChunk = frames(c.nested);
    conn->setReceiveCallback([&](unsigned char const* d, unsigned n) {
      ASSERT_EQ(n, 1u);
      got.push_back(d[0]);
      if (d[0] == c.releaseAt) {
        conn->release();  // the last reference: the connection and its reader go
        return;
      }
      if (!nestedDone) {
        nestedDone = true;
        medium->deliver(nestedChunk);  // the nested read
      }
    });
    medium->deliver(frames(c.outer));
    EXPECT_EQ(got, c.expect);
    // The medium lives on and must not call into the freed reader.
    medium->deliver(frames({99}));
    EXPECT_EQ(got, c.expect);
  }
}

}  // namespace
