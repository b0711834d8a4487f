// The log's sink: every line leaves escaped, in one write, as soon as it ends, whoever wrote it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/LogOutput.h"
#include "runtime/Ostream.h"

namespace {

// Each write on a packet socket arrives as one packet: the writes the sink made, one by one.
std::vector<std::string> sinkWrites(int fd) {
  std::vector<std::string> got;
  static char data[300000];
  for (;;) {
    ssize_t n = recv(fd, data, sizeof data, MSG_DONTWAIT);
    if (n <= 0)
      return got;
    got.emplace_back(data, size_t(n));
  }
}

struct SinkCase {
  char const* what;
  std::function<void(ostream&)> write;
  std::vector<std::string> writes;
};

TEST(LogSink, EscapesEveryLineAndWritesItWhenItEnds) {
  SinkCase const cases[] = {
      {"an OSC sequence in a download's log prefix, the line ended by a newline alone",
       [](ostream& os) { os << "QenFileTrans([72, 1] read /tmp/a\x1b]0;owned\x07.ttf): failed" << '\n'; },
       {"QenFileTrans([72, 1] read /tmp/a\\x1B]0;owned\\x07.ttf): failed\n"}},
      {"C1 controls in UTF-8: CSI, then OSC ended by ST",
       [](ostream& os) {
         os << "name \xc2\x9b"
               "2J and \xc2\x9d"
               "0;t\xc2\x9c\n";
       },
       {"name \\xC2\\x9B2J and \\xC2\\x9D0;t\\xC2\\x9C\n"}},
      {"a lone C1 byte, as an 8-bit terminal reads it",
       [](ostream& os) {
         os << "x\x9b"
               "31m\n";
       },
       {"x\\x9B31m\n"}},
      {"carriage return, bell, DEL and the other C0 controls inside a line; a tab stays",
       [](ostream& os) {
         os << "a\rb\tc\x07"
               "d\x7f\x01\x1b[2J\n";
       },
       {"a\\x0Db\tc\\x07d\\x7F\\x01\\x1B[2J\n"}},
      {"a C1 control split across two writes",
       [](ostream& os) {
         os << "a\xc2";
         os << "\x9b"
               "b\n";
       },
       {"a\\xC2\\x9Bb\n"}},
      {"two lines in one write leave as two writes",
       [](ostream& os) { os << "one\ntwo\x1b\n"; },
       {"one\n", "two\\x1B\n"}},
      {"UTF-8 text passes as it is",
       [](ostream& os) { os << "caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd\n"; },
       {"caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd\n"}},
      {"a flush writes the unfinished line, a cut character waits for its end",
       [](ostream& os) {
         os << "ab\xc3";
         os.flush();
         os << "\xa9\n";
       },
       {"ab", "\xc3\xa9\n"}},
  };
  for (SinkCase const& c : cases) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    {
      LineWriteBuf buf(fds[1]);
      ostream os(&buf);
      c.write(os);
      // Read while the sink still lives: a line must not wait for the buffer's end.
      EXPECT_EQ(sinkWrites(fds[0]), c.writes) << c.what;
    }
    EXPECT_TRUE(sinkWrites(fds[0]).empty()) << c.what;
    close(fds[0]);
    close(fds[1]);
  }
}

TEST(LogSink, SplitsAnOverlongLineBetweenCharacters) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  std::string line(LineWriteBuf::lineLimit - 1, 'c');
  line += "\xc2\x9b\xc3\xa9";  // a C1 control across the limit, then a letter
  {
    LineWriteBuf buf(fds[1]);
    ostream os(&buf);
    os << line.c_str() << '\n';
    std::string joined;
    for (std::string const& piece : sinkWrites(fds[0])) {
      EXPECT_LE(piece.size(), 4 * LineWriteBuf::lineLimit);
      joined += piece;
    }
    // Compared whole, not printed: a failure would print 64 KB.
    std::string const want = std::string(LineWriteBuf::lineLimit - 1, 'c') + "\\xC2\\x9B\xc3\xa9\n";
    EXPECT_TRUE(joined == want) << "got " << joined.size() << " bytes ending in "
                                << joined.substr(joined.size() > 20 ? joined.size() - 20 : 0);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
