// The update's HTTP reply read in pieces: the head found across reads, a body in the head's own
// read, status, Content-Length in any case, the faults (no length, length 0, an error status with
// a body, a length over the limit, a head without end), the percentages and a refusing sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/update/HttpReply.h"
#include "client/update/UpdateVersion.h"

namespace {

// What one feedInPieces call produced. The body holds only the bytes the sink got during that
// call, while the error is read from the reply itself and so may stem from an earlier call on the
// same reply.
struct Fed {
  HttpReply::State state;
  std::string body;
  std::string error;
};

// Cuts are ascending offsets into bytes, none past the end; each closes one read and opens the
// next. With cuts {2, 5} on 8 bytes the reply is fed 2, 3 and 3 bytes, and with no cuts it gets
// everything at once. Feeding goes on after a failure or a complete body, so the returned state is
// that of the last read.
Fed feedInPieces(HttpReply& reply, std::string const& bytes, std::vector<size_t> const& cuts) {
  Fed fed{HttpReply::State::head, {}, {}};
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (size_t end : ends) {
    fed.state = reply.feed(reinterpret_cast<unsigned char const*>(bytes.data()) + from, unsigned(end - from),
                           [&](unsigned char const* d, unsigned n) {
                             fed.body.append(reinterpret_cast<char const*>(d), n);
                             return true;
                           });
    from = end;
  }
  fed.error = std::string(reply.error().c_str(), reply.error().size());
  return fed;
}

TEST(HttpReplyTest, RepliesAndFaults) {
  using S = HttpReply::State;
  std::string const ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nServer: test\r\n\r\n";
  struct Case {
    char const* name;
    std::string bytes;
    std::vector<size_t> cuts;
    S state;
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"whole in one read", ok + "hello", {}, S::complete, "hello", ""},
      {"head split inside CR LF CR LF", ok + "hello", {ok.size() - 2}, S::complete, "hello", ""},
      {"head split at every end byte",
       ok + "hello",
       {ok.size() - 3, ok.size() - 2, ok.size() - 1},
       S::complete,
       "hello",
       ""},
      {"byte by byte", ok + "hello",
       [&] {
         std::vector<size_t> v;
         // Stops one short of the whole length because feedInPieces adds the last end itself; each
         // read is then exactly one byte.
         for (size_t i = 1; i < ok.size() + 5; ++i)
           v.push_back(i);
         return v;
       }(),
       S::complete, "hello", ""},
      {"body still coming", ok + "hel", {}, S::body, "hel", ""},
      {"bytes after the body are not taken", ok + "hello, more", {}, S::complete, "hello", ""},
      {"header in any case", "HTTP/1.0 200 OK\r\nCONTENT-length:   3\r\n\r\nabc", {}, S::complete, "abc", ""},
      {"length last in the head",
       "HTTP/1.1 200 OK\r\nX: y\r\ncontent-length: 2\r\n\r\nab",
       {},
       S::complete,
       "ab",
       ""},
      {"no length",
       "HTTP/1.1 200 OK\r\nServer: test\r\n\r\nabc",
       {},
       S::failed,
       "",
       "bad http response from cloud"},
      {"length only in another header's name",
       "HTTP/1.1 200 OK\r\nX-Content-Length: 3\r\n\r\nabc",
       {},
       S::failed,
       "",
       "bad http response from cloud"},
      {"length 0",
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       {},
       S::failed,
       "",
       "bad http response from cloud: empty package"},
      {"length not a number",
       "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n",
       {},
       S::failed,
       "",
       "bad http response from cloud"},
      {"404 with a body",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
       {},
       S::failed,
       "",
       "bad http response from cloud: status 404"},
      {"not HTTP", "SSH-2.0-server\r\n\r\n", {}, S::failed, "", "bad http response from cloud"},
      {"over the body limit",
       "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n",
       {},
       S::failed,
       "",
       "package too large: 1001 bytes, at most 1000"},
      {"length beyond 64 bits",
       "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       {},
       S::failed,
       "",
       "bad http response from cloud: content length too large"},
      {"head without end",
       "HTTP/1.1 200 OK\r\n" + std::string(300, 'x'),
       {},
       S::failed,
       "",
       "bad http response from cloud: head too long"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The body limit is 1000 and the head limit 256. A Content-Length of 1001 is one over the
    // first, and the head without end, 17 + 300 = 317 bytes, passes the second before a blank line
    // is found.
    HttpReply reply(1000, 256);
    Fed fed = feedInPieces(reply, c.bytes, c.cuts);
    EXPECT_EQ(fed.state, c.state);
    EXPECT_EQ(fed.body, c.body);
    EXPECT_EQ(fed.error, c.error);
    // A finished reply takes nothing more.
    if (c.state == S::failed || c.state == S::complete) {
      // The new Fed starts with an empty body, so a byte handed to the sink after the end would
      // show here.
      EXPECT_EQ(feedInPieces(reply, "more", {}).body, "");
    }
  }
}

// The reply keeps its count between calls, so the body grows from 1 to 10, 999 and then 1000
// bytes. Percentages are rounded down: 999 of 1000 is 99.9 and must read 99, so 100 appears only
// with the complete body.
TEST(HttpReplyTest, PercentIsWholeAndSinkFailureStops) {
  HttpReply reply(1u << 20);
  std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nx";
  feedInPieces(reply, head, {});
  EXPECT_EQ(reply.contentLength(), 1000u);
  EXPECT_EQ(reply.percent(), 0u);  // 1 byte of 1000
  feedInPieces(reply, std::string(9, 'y'), {});
  EXPECT_EQ(reply.percent(), 1u);
  feedInPieces(reply, std::string(989, 'y'), {});
  EXPECT_EQ(reply.percent(), 99u);
  EXPECT_EQ(feedInPieces(reply, "z", {}).state, HttpReply::State::complete);
  EXPECT_EQ(reply.percent(), 100u);
  // The kept head is in lower case and stops before the blank line; neither the closing CR LF CR
  // LF nor the body byte that came in the same read belongs to it.
  EXPECT_EQ(std::string(reply.head().c_str()), "http/1.1 200 ok\r\ncontent-length: 1000");

  HttpReply refused(100);
  std::string bytes = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd";
  // Calls feed directly because the sink in feedInPieces accepts everything. A sink that returns
  // false fails the reply, even though all 4 announced bytes have arrived.
  auto state = refused.feed(reinterpret_cast<unsigned char const*>(bytes.data()), unsigned(bytes.size()),
                            [](unsigned char const*, unsigned) { return false; });
  EXPECT_EQ(state, HttpReply::State::failed);
  EXPECT_EQ(std::string(refused.error().c_str()), "could not write the package");
}

TEST(HttpReplyTest, VersionTextsAndRequest) {
  struct Case {
    char const* text;
    bool valid;
  };
  // A valid text is groups of digits with single dots between them and none at either end. Nine
  // digits pass and ten do not, and the fifteen groups are refused although their form is right.
  // The text becomes part of the request's path, where a CR LF would start another header line and
  // "../" would change the folder.
  const Case cases[] = {
      {"6.44", true},
      {"6", true},
      {"10.0.1.2", true},
      {"", false},
      {".6", false},
      {"6.", false},
      {"6..4", false},
      {"6.44\r\nHost: x", false},
      {"../6.44", false},
      {"6.44/../x", false},
      {"6 44", false},
      {"1234567890", false},
      {"123456789", true},
      {"6.4a", false},
      {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15", false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(isValidVersionText(c.text), c.valid) << c.text;
  // Parts compare as numbers, so 6.10 is above 6.9, where comparing characters would put it below.
  // A missing part counts as 0, which makes 6.43 equal to 6.43.0.
  EXPECT_LT(compareVersions("6.9", "6.10"), 0);
  EXPECT_GT(compareVersions("6.44", "6.43"), 0);
  EXPECT_EQ(compareVersions("6.43", "6.43.0"), 0);
  EXPECT_LT(compareVersions("5.99", "6"), 0);
  EXPECT_EQ(std::string(updateRequestText(updatePackagePath("6.44"), "updates.test").c_str()),
            "GET /qendrova/6.44/zorv-6.44.tgz HTTP/1.1\r\nHost: updates.test\r\nUser-Agent: Zorv\r\n\r\n");
}

}  // namespace
