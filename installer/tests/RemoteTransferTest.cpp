// Reading a file from the server through an in-process answering end on loopback UDP (in a
// network namespace of the test's own): headers, blocks, lost answers, numbering past 65,535
// and a server that stops answering.
#include "installer/remote/FileTransfer.h"

#include "RemoteLoopbackPeer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace installer;

namespace {

class RemoteTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!remotetest::privateLoopback(why))
      GTEST_SKIP() << why;
  }

  void begin(const std::string& data, unsigned blockSize, std::set<unsigned> drop = {}, bool silent = false) {
    std::string why;
    ASSERT_TRUE(peer.start(data, blockSize, why, std::move(drop), silent)) << why;
    transfer.interface = &peer.interface();
    transfer.link = &peer.link();
  }

  std::string readAll(unsigned chunk) {
    std::string out;
    std::string buffer(chunk, '\0');
    for (;;) {
      int n = readRemoteData(transfer, buffer.data(), chunk);
      if (n <= 0) {
        EXPECT_EQ(n, 0);
        return out;
      }
      out.append(buffer.data(), size_t(n));
    }
  }

  remotetest::LoopbackPeer peer;
  FileTransfer transfer;
};

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = char((i * 131 + i / 4093) & 0xFF);
  return s;
}

TEST_F(RemoteTransfer, HeaderBlocksAndEnd) {
  std::string data = pattern(10000);
  begin(data, REMOTE_PAYLOAD_MAX);
  ASSERT_EQ(retrieveFileHeader(transfer), FileHeader::file);
  EXPECT_STREQ(transfer.name, "bench.pkg");
  EXPECT_EQ(transfer.fileSize, 10000);
  // Reads smaller than a block hand the block out piece by piece.
  EXPECT_EQ(readAll(1000), data);
  EXPECT_EQ(transfer.bytesRead, 10000);
  EXPECT_EQ(retrieveFileHeader(transfer), FileHeader::end);
}

TEST_F(RemoteTransfer, LostAnswersAreAskedForAgainWithTheSameSequence) {
  std::string data = pattern(9000);
  begin(data, 4000, {2, 3, 5});
  ASSERT_EQ(retrieveFileHeader(transfer), FileHeader::file);
  EXPECT_EQ(readAll(4096), data);
  // Without delays the requests run "1 2 2 2 3 3 4 5": answers 2 and 3 (the first repeat) and 5
  // are lost. A slow machine may add repeats of its own, never a skipped or changed number.
  EXPECT_GE(peer.repeats(), 3u);
  std::istringstream log(peer.requestLog());
  unsigned previous = 0, seq = 0, repeats = 0;
  while (log >> seq) {
    EXPECT_TRUE(seq == previous || seq == previous + 1) << peer.requestLog();
    repeats += seq == previous;
    previous = seq;
  }
  EXPECT_EQ(previous, 5u);
  EXPECT_EQ(repeats, peer.repeats());
}

TEST_F(RemoteTransfer, ASessionRunsPastSequence65535) {
  std::string data = pattern(66000);
  begin(data, 1);
  ASSERT_EQ(retrieveFileHeader(transfer), FileHeader::file);
  EXPECT_EQ(readAll(4096), data);
  EXPECT_GT(peer.link().seq, 65536u);
}

TEST_F(RemoteTransfer, NoAnswerToTheHeaderRequestIsNotTheEndOfTheList) {
  begin("", 1, {}, true);
  EXPECT_EQ(retrieveFileHeader(transfer), FileHeader::noAnswer);
  EXPECT_EQ(peer.requests(), retrTries);
}

}  // namespace
