// The read-ahead stream that feeds the package signature's digest: every byte in order whatever
// the file's length (pieces grow and the ring wraps), short reads from a pipe, a consumer that
// stops early (the reader, possibly waiting for a free piece, must end too), reading errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/update/ReadAhead.h"

namespace {

std::string aheadBytes(size_t length) {
  std::string bytes(length, '\0');
  uint32_t x = uint32_t(length) * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  return bytes;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zrahXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  int fileWith(std::string const& bytes) {
    std::string path = dir_ + "/file";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    return fd;
  }

  // Everything the consumer was given, and the lengths of the pieces.
  struct Taken {
    std::string bytes;
    std::vector<size_t> pieces;
  };
  static function<bool(unsigned char const*, size_t)> collect(Taken* taken) {
    return [taken](unsigned char const* p, size_t n) {
      taken->bytes.append(reinterpret_cast<char const*>(p), n);
      taken->pieces.push_back(n);
      return true;
    };
  }

  std::string dir_;
};

TEST_F(ReadAheadTest, EveryByteArrivesInOrderWhateverTheLength) {
  size_t const first = readAheadFirstPiece, largest = readAheadPiece;
  // Up to the first piece, across the growing pieces, and far enough that the ring of pieces
  // is reused several times.
  size_t const lengths[] = {
      0,          1, first - 1, first, first + 1, 3 * first, 3 * first + 1, largest - 1, 5 * largest + 12345,
      9 * largest};
  // A quick consumer reads the first pieces itself while the reading thread starts; one that
  // lingers over the first piece finds the reader running and the rest in the ring.
  for (bool lingers : {false, true}) {
    for (size_t length : lengths) {
      std::string bytes = aheadBytes(length);
      int fd = fileWith(bytes);
      Taken taken;
      auto collectAll = collect(&taken);
      int error = -1;
      EXPECT_EQ(readAhead(
                    fd,
                    [&](unsigned char const* p, size_t n) {
                      if (lingers && taken.pieces.empty())
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      return collectAll(p, n);
                    },
                    error),
                ReadAheadResult::done)
          << length;
      EXPECT_EQ(error, 0);
      EXPECT_TRUE(taken.bytes == bytes) << length << " bytes, " << taken.bytes.size() << " arrived";
      for (size_t piece : taken.pieces) {
        EXPECT_GT(piece, 0u) << length;
        EXPECT_LE(piece, largest) << length;
      }
      if (length > 0) {
        EXPECT_LE(taken.pieces.front(), first) << "the first piece is small, so the digest starts at once";
      }
      EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "a file is read at offsets; its own offset stays";
      ::close(fd);
    }
  }
}

TEST_F(ReadAheadTest, ReadingStartsAtTheCurrentOffset) {
  std::string bytes = aheadBytes(300000);
  int fd = fileWith(bytes);
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  Taken taken;
  int error = 0;
  EXPECT_EQ(readAhead(fd, collect(&taken), error), ReadAheadResult::done);
  EXPECT_TRUE(taken.bytes == bytes.substr(1000));
  ::close(fd);
}

TEST_F(ReadAheadTest, ShortReadsFromAPipeAreJoined) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::string bytes = aheadBytes(700001);
  std::thread writer([&] {
    // Odd amounts with pauses in between, so reads come back short.
    size_t sent = 0, step = 1;
    while (sent < bytes.size()) {
      size_t n = std::min(bytes.size() - sent, step);
      ssize_t w = ::write(ends[1], bytes.data() + sent, n);
      if (w <= 0)
        break;
      sent += size_t(w);
      step = step * 3 + 7;
      if (step > 90000)
        step = 13;
      std::this_thread::yield();
    }
    ::close(ends[1]);
  });
  Taken taken;
  int error = 0;
  EXPECT_EQ(readAhead(ends[0], collect(&taken), error), ReadAheadResult::done);
  writer.join();
  ::close(ends[0]);
  EXPECT_TRUE(taken.bytes == bytes) << taken.bytes.size() << " of " << bytes.size() << " arrived";
}

TEST_F(ReadAheadTest, AConsumerThatStopsIsOfferedNothingMore) {
  // A long file, so the reader is ahead and waiting for a free piece when the consumer stops.
  std::string bytes = aheadBytes(12 * readAheadPiece);
  int fd = fileWith(bytes);
  // Stopping on the first pieces, which the consumer may read itself, and on later ones from
  // the ring; a consumer that lingers over the first piece stops a reader that has taken over.
  for (bool lingers : {false, true}) {
    for (size_t stopAt : {size_t(0), size_t(1), size_t(3), size_t(6)}) {
      size_t calls = 0, offset = 0;
      bool inOrder = true;
      int error = 0;
      ReadAheadResult result = readAhead(
          fd,
          [&](unsigned char const* p, size_t n) {
            if (lingers && calls == 0)
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            inOrder = inOrder && bytes.compare(offset, n, reinterpret_cast<char const*>(p), n) == 0;
            offset += n;
            return calls++ < stopAt;
          },
          error);
      EXPECT_EQ(result, ReadAheadResult::refused) << stopAt;
      EXPECT_EQ(calls, stopAt + 1) << stopAt;
      EXPECT_TRUE(inOrder) << stopAt;
    }
  }
  ::close(fd);
}

TEST_F(ReadAheadTest, ReadingErrorsAreReportedWithTheirNumber) {
  struct Case {
    char const* what;
    int fd;
    int error;
  };
  int directory = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  int closed = ::dup(directory);
  ::close(closed);
  const Case cases[] = {{"a directory", directory, EISDIR}, {"a closed descriptor", closed, EBADF}};
  for (Case const& c : cases) {
    bool called = false;
    int error = 0;
    EXPECT_EQ(readAhead(
                  c.fd,
                  [&](unsigned char const*, size_t) {
                    called = true;
                    return true;
                  },
                  error),
              ReadAheadResult::readFailed)
        << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_FALSE(called) << c.what;
  }
  ::close(directory);
}

}  // namespace
