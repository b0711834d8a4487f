// Frames on a byte medium: cutting, reassembly at every split, the "same proto" byte, foreign
// protos, and a connection released inside its own callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "message/FrameReader.h"
#include "message/PlainConn.h"

using testing_transport::FakeMedium;
using testing_transport::parseFrames;

namespace {

class FrameTest : public ::testing::Test {
 protected:
  testing_transport::LoopContext loop_;
};

std::vector<unsigned char> pattern(unsigned n) {
  std::vector<unsigned char> v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 7 + 3);
  return v;
}

TEST_F(FrameTest, MessagesAreCutIntoFullFramesAndOneShorterOneThatLeaveInOneWrite) {
  struct Case {
    unsigned length;
    std::vector<unsigned> frames;
  };
  for (Case const& c : {Case{600, {255, 255, 90}}, Case{1, {1}}, Case{255, {255}}, Case{256, {255, 1}},
                        Case{510, {255, 255}}, Case{0, {}}}) {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ref_ptr<ob::PlainConn> conn = new ob::PlainConn(medium);
    std::vector<unsigned char> data = pattern(c.length);
    conn->send(data.data(), c.length);
    auto frames = parseFrames(medium->wire);
    ASSERT_EQ(frames.size(), c.frames.size()) << c.length;
    std::vector<unsigned char> joined;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].data.size(), c.frames[i]);
      EXPECT_EQ(frames[i].proto, 1u);
      joined.insert(joined.end(), frames[i].data.begin(), frames[i].data.end());
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(medium->writes.size(), c.length ? 1u : 0u) << "one flush per message";
    EXPECT_TRUE(medium->pending.empty());
  }
}

// Past 4096 frames a message is laid out in several pieces of room; they still leave as one
// write, in order, as full frames and one shorter last frame.
TEST_F(FrameTest, AMessageOfManyThousandFramesLeavesInOneWrite) {
  for (unsigned length : {255u * 4096, 255u * 4096 + 1, 255u * 4096 * 2 + 77}) {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ref_ptr<ob::PlainConn> conn = new ob::PlainConn(medium);
    std::vector<unsigned char> data = pattern(length);
    conn->send(data.data(), length);
    EXPECT_EQ(medium->writes.size(), 1u);
    auto frames = parseFrames(medium->wire);
    ASSERT_EQ(frames.size(), length / 255 + (length % 255 != 0));
    std::vector<unsigned char> joined;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].data.size(), i + 1 < frames.size() || length % 255 == 0 ? 255u : length % 255);
      joined.insert(joined.end(), frames[i].data.begin(), frames[i].data.end());
    }
    EXPECT_TRUE(joined == data);
  }
}

struct Got {
  std::vector<unsigned> lengths;
  std::vector<unsigned> protos;
  std::vector<unsigned char> bytes;
};

// A stream of frames with 0xFF protos, an empty frame and a foreign proto in between.
std::vector<unsigned char> mixedStream() {
  std::vector<unsigned char> s;
  auto frame = [&](unsigned proto, unsigned n, unsigned char fill) {
    s.push_back(static_cast<unsigned char>(n));
    s.push_back(static_cast<unsigned char>(proto));
    for (unsigned i = 0; i < n; ++i)
      s.push_back(static_cast<unsigned char>(fill + i));
  };
  frame(0xFF, 3, 0x10);  // first frame: "same as previous" means 255
  frame(1, 5, 0x20);
  frame(0xFF, 255, 0x30);  // continues proto 1
  frame(1, 0, 0);          // empty frame, passed on
  frame(2, 4, 0x40);       // foreign
  frame(0xFF, 2, 0x50);    // "previous" is now 2
  frame(1, 7, 0x60);
  return s;
}

void feedAt(ob::FrameReader* reader, std::vector<unsigned char> const& s, size_t cut, Got& got) {
  reader->input(s.data(), unsigned(cut));
  reader->input(s.data() + cut, unsigned(s.size() - cut));
}

TEST_F(FrameTest, FramesSplitAtEveryByteAreReassembledWithTheirProtos) {
  std::vector<unsigned char> s = mixedStream();
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    Got got;
    ref_ptr<ob::FrameReader> reader =
        new ob::FrameReader(medium, [&](unsigned char const* d, unsigned n, uint32_t proto) {
          got.lengths.push_back(n);
          got.protos.push_back(proto);
          got.bytes.insert(got.bytes.end(), d, d + n);
        });
    feedAt(reader, s, cut, got);
    ASSERT_EQ(got.protos, (std::vector<unsigned>{255, 1, 1, 1, 2, 2, 1})) << cut;
    EXPECT_EQ(got.lengths, (std::vector<unsigned>{3, 5, 255, 0, 4, 2, 7})) << cut;
  }
}

// With a run callback, whole frames lying in a chunk come as runs of one proto (a "same" byte
// continues the run), frames completed from held bytes one by one; either way every frame comes
// once, in order, with its proto, and a run's data is its frames' data back to back.
TEST_F(FrameTest, RunsOfOneProtoCarryEveryFrameOnceInOrderAtEverySplit) {
  std::vector<unsigned char> s = mixedStream();
  // Two full frames in a row, so that a run copies the common case too.
  std::vector<unsigned char> full = {255, 1};
  for (unsigned i = 0; i < 255; ++i)
    full.push_back(static_cast<unsigned char>(0x80 + i));
  s.insert(s.end(), full.begin(), full.end());
  full[1] = 0xFF;
  s.insert(s.end(), full.begin(), full.end());
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    Got got;
    std::vector<unsigned> runProtos;
    std::vector<unsigned char> runBytes;
    auto add = [&](unsigned char const* d, unsigned n, uint32_t proto) {
      got.lengths.push_back(n);
      got.protos.push_back(proto);
      got.bytes.insert(got.bytes.end(), d, d + n);
    };
    ref_ptr<ob::FrameReader> reader = new ob::FrameReader(medium, add);
    reader->setRunCallback([&](ob::FrameRun const& run, uint32_t proto) {
      runProtos.push_back(proto);
      std::vector<unsigned char> copied(run.payload() + 1, 0xEE);
      run.copyPayload(copied.data());
      EXPECT_EQ(copied.back(), 0xEE) << "copied past the run's data";
      size_t at = got.bytes.size();
      run.forEach([&](unsigned char const* d, unsigned n) { add(d, n, proto); });
      EXPECT_TRUE(std::equal(copied.begin(), copied.end() - 1, got.bytes.begin() + long(at)));
      EXPECT_EQ(got.bytes.size() - at, run.payload());
      // Taken in steps that end inside frames, at their ends and across many at once.
      for (unsigned step : {1u, 7u, 255u, 256u, 600u}) {
        ob::FrameRun reading = run;
        std::vector<unsigned char> taken(run.payload() + step);
        unsigned n = 0;
        while (unsigned got1 = reading.take(taken.data() + n, step)) {
          n += got1;
          EXPECT_EQ(reading.left(), run.payload() - n);
        }
        EXPECT_EQ(n, run.payload());
        EXPECT_TRUE(std::equal(copied.begin(), copied.end() - 1, taken.begin())) << step;
      }
    });
    feedAt(reader, s, cut, got);
    ASSERT_EQ(got.protos, (std::vector<unsigned>{255, 1, 1, 1, 2, 2, 1, 1, 1})) << cut;
    EXPECT_EQ(got.lengths, (std::vector<unsigned>{3, 5, 255, 0, 4, 2, 7, 255, 255})) << cut;
    std::vector<unsigned char> bytes;
    for (auto const& f : parseFrames(s))
      bytes.insert(bytes.end(), f.data.begin(), f.data.end());
    EXPECT_EQ(got.bytes, bytes) << cut;
    if (cut == 0 || cut == s.size()) {
      EXPECT_EQ(runProtos, (std::vector<unsigned>{255, 1, 2, 1})) << "one run per proto change";
    }
  }
}

TEST_F(FrameTest, PlainConnDeliversOwnProtoAndLogsAndDropsOthersAtEverySplit) {
  std::vector<unsigned char> s = mixedStream();
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    ref_ptr<FakeMedium> medium = new FakeMedium;
    ref_ptr<ob::PlainConn> conn = new ob::PlainConn(medium);
    std::vector<unsigned char> got;
    conn->setReceiveCallback([&](unsigned char const* d, unsigned n) { got.insert(got.end(), d, d + n); });
    testing_transport::CoutCapture capture;
    medium->deliver(s.data(), unsigned(cut));
    medium->deliver(s.data() + cut, unsigned(s.size() - cut));
    std::string log = capture.text();
    ASSERT_EQ(got.size(), 5u + 255 + 0 + 7) << cut;
    EXPECT_EQ(got[0], 0x20);
    EXPECT_EQ(got.back(), 0x66);
    // The first foreign frame is logged; the next ones only count.
    EXPECT_NE(log.find("ignore frame proto:255, len:3"), std::string::npos) << log;
    EXPECT_EQ(log.find("ignore frame proto:2,"), std::string::npos) << log;
    EXPECT_NE(log.find("PlainConn("), std::string::npos);
    EXPECT_NE(log.find("Medium-fake(0x1): "), std::string::npos);
  }
}

TEST_F(FrameTest, AFloodOfForeignFramesLogsTheFirstAndThenOnlyCounts) {
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ref_ptr<ob::PlainConn> conn = new ob::PlainConn(medium);
  std::vector<unsigned char> flood;
  for (unsigned i = 0; i < 10000; ++i) {
    flood.push_back(1);
    flood.push_back(2);
    flood.push_back(static_cast<unsigned char>(i));
  }
  testing_transport::CoutCapture capture;
  medium->deliver(flood.data(), unsigned(flood.size()));
  std::string log = capture.text();
  size_t lines = 0;
  for (char c : log)
    lines += c == '\n';
  EXPECT_EQ(lines, 5u) << log;  // the first frame, then at 10, 100, 1000 and 10000
  EXPECT_NE(log.find("ignored 10000 frames of other protos"), std::string::npos) << log;
}

TEST_F(FrameTest, ReleasingTheConnectionInsideItsReceiveCallbackStopsBeforeTheNextFrame) {
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ob::PlainConn* conn = new ob::PlainConn(medium);
  conn->addRef();
  int calls = 0;
  conn->setReceiveCallback([&](unsigned char const*, unsigned) {
    ++calls;
    conn->release();  // the last reference: the connection and its reader go
  });
  std::vector<unsigned char> two = {1, 1, 0xAA, 1, 1, 0xBB};
  medium->deliver(two);
  EXPECT_EQ(calls, 1);
  // The medium lives on and must not call into the freed reader.
  medium->deliver(two);
  medium->closeWith("connection closed");
  EXPECT_EQ(calls, 1);
}

TEST_F(FrameTest, TheMediumsCloseReasonReachesEverySubscriberOnce) {
  ref_ptr<FakeMedium> medium = new FakeMedium;
  ref_ptr<ob::PlainConn> conn = new ob::PlainConn(medium);
  std::vector<std::string> seen;
  ref_ptr<IBase> a =
      conn->closedCallbacks().connect([&](string r) { seen.push_back("a:" + std::string(r.c_str())); });
  ref_ptr<IBase> b = conn->closedCallbacks().connect([&](string r) {
    seen.push_back("b:" + std::string(r.c_str()));
    conn = nullptr;  // the owner lets go inside the report
  });
  medium->closeWith("connection closed");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:connection closed", "b:connection closed"}));
  EXPECT_EQ(conn.get(), nullptr);
}

}  // namespace
