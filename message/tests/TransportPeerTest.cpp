// Plain and TLS connections with the messenger against the simulated monitoring server over
// loopback TCP: a login and a request through the server's odd framings, the peer closing, a
// silent peer, a refused port, and release of the session inside its own closed report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoopWait.h"
#include "LoopbackSocket.h"
#include "TestPeer.h"
#include "TransportFakes.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/ReplyStatus.h"
#include "message/SecConn.h"
#include "message/ZorvMessenger.h"

using namespace testing_transport;

namespace {

// A medium, its connection and a messenger, as a session builds them: connect first, then the
// connection on the medium.
struct Session {
  Session(uint16_t port, bool tls) {
    medium = new ob::Medium;
    medium->connect(loopbackAddress(), port);
    if (tls)
      conn = new ob::SecConn(medium, false);
    else
      conn = new ob::PlainConn(medium);
    messenger = new ob::ZorvMessenger(conn);
    closedSub = conn->closedCallbacks().connect([this](string reason) { reasons.push_back(reason.c_str()); });
  }
  // Sends a request and runs the loop until its reply (or local error reply) came.
  ob::message ask(ob::message request, uint32_t timeoutMs = 0) {
    ob::message answer;
    bool done = false;
    ref_ptr<ob::MessengerHandler> h = messenger->send(
        request,
        [&](ob::message const& reply) {
          answer = reply;
          done = true;
        },
        timeoutMs);
    EXPECT_TRUE(runUntil([&] { return done || !reasons.empty(); }));
    return answer;
  }

  ref_ptr<ob::Medium> medium;
  ref_ptr<ob::Conn> conn;
  ref_ptr<ob::ZorvMessenger> messenger;
  ref_ptr<IBase> closedSub;
  std::vector<std::string> reasons;
};

ob::message login() {
  ob::message m;
  m.setPath2(ob::SYS_TO, 13, 4);
  m.set<ob::U32>(ob::SYS_CMD, 1);
  m.set<ob::String>(1, string("admin"));
  m.set<ob::String>(3, string("secret"));
  return m;
}

ob::message versionRequest() {
  ob::message m;
  m.setPath2(ob::SYS_TO, 24, 2);
  m.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  return m;
}

std::string replyText(ob::message const& reply) {
  return ob::replyErrorText(reply).c_str();
}

class TransportPeerTest : public ::testing::Test {
 protected:
  LoopContext loop_;
};

TEST_F(TransportPeerTest, PlainAndTlsSessionsWorkThroughEveryFramingTheServerUses) {
  struct Case {
    bool tls;
    char const* faults;
  };
  for (Case c : {Case{false, R"({"op": "faults", "split_every": 1, "frame_size": 7, "same_proto": true})"},
                 Case{false, R"({"op": "faults", "empty_every": 2, "split_at": [1, 3, 300]})"},
                 Case{true, R"({"op": "faults", "split_every": 3, "frame_size": 1})"},
                 Case{true, R"({"op": "faults", "same_proto": true, "empty_every": 1})"}}) {
    SCOPED_TRACE(c.faults);
    std::vector<std::string> options = {"--password", "secret"};
    if (c.tls)
      options.push_back("--tls");
    TestPeer peer(options);
    ASSERT_TRUE(peer.ready());
    Session s(peer.port(), c.tls);
    // Asked before the connection is up: it waits in the medium (or the TLS layer) and goes first.
    ob::message in = s.ask(login());
    ASSERT_FALSE(ob::isErrorReply(in)) << replyText(in);
    ASSERT_NE(peer.control(c.faults).find("\"ok\": true"), std::string::npos);
    ob::message version = s.ask(versionRequest());
    EXPECT_EQ(std::string(version.get<ob::String>(22).c_str()), "6.43") << replyText(version);
    EXPECT_TRUE(s.reasons.empty()) << s.reasons[0];
  }
}

TEST_F(TransportPeerTest, APeerThatClosesGivesOneReportAndTheSessionMayEndInsideIt) {
  TestPeer peer({"--password", "secret"});
  ASSERT_TRUE(peer.ready());
  auto* s = new Session(peer.port(), false);
  ASSERT_FALSE(ob::isErrorReply(s->ask(login())));
  std::vector<std::string> reasons;
  // The owner drops everything from inside the report, as a session does.
  ref_ptr<IBase> sub = s->conn->closedCallbacks().connect([&](string reason) {
    reasons.push_back(reason.c_str());
    delete s;
    s = nullptr;
  });
  ASSERT_NE(peer.control(R"({"op": "inject", "what": "close"})").find("\"ok\": true"), std::string::npos);
  ASSERT_TRUE(runUntil([&] { return !reasons.empty(); }));
  loop_.advance(1);
  EXPECT_EQ(reasons, std::vector<std::string>{"connection closed"});
  EXPECT_EQ(s, nullptr);
}

TEST_F(TransportPeerTest, ASilentPeerTimesTheRequestOutOnceAndTheConnectionStays) {
  TestPeer peer({"--password", "secret"});
  ASSERT_TRUE(peer.ready());
  Session s(peer.port(), false);
  ASSERT_FALSE(ob::isErrorReply(s.ask(login())));
  ASSERT_NE(peer.control(R"({"op": "faults", "silent": true})").find("\"ok\": true"), std::string::npos);
  std::vector<ob::message> replies;
  ob::message request = versionRequest();
  ref_ptr<ob::MessengerHandler> h = s.messenger->send(
      request, [&](ob::message const& reply) { replies.push_back(reply); }, 5000);
  // The server has the request before the clock moves; it answers nothing.
  std::string seen =
      peer.control(R"({"op": "wait", "contains": "CMD_GET", "direction": "in", "timeout": 30})");
  ASSERT_NE(seen.find("\"ok\": true"), std::string::npos) << seen;
  loop_.advance(4999);
  EXPECT_TRUE(replies.empty());
  loop_.advance(1);
  loop_.advance(60000);
  ASSERT_EQ(replies.size(), 1u);
  uint32_t code = 0;
  EXPECT_TRUE(ob::isErrorReply(replies[0], &code));
  EXPECT_EQ(code, ob::ERROR_TIMEOUT);
  EXPECT_TRUE(s.reasons.empty());
}

TEST_F(TransportPeerTest, ARefusedPortReachesTheConnectionsSubscribersOnce) {
  for (bool tls : {false, true}) {
    RefusingPort refusing;
    Session s(refusing.port(), tls);
    ASSERT_TRUE(runUntil([&] { return !s.reasons.empty(); }));
    loop_.advance(1);
    EXPECT_EQ(s.reasons, std::vector<std::string>{"connect failed: " + std::to_string(ECONNREFUSED) + ":" +
                                                  std::strerror(ECONNREFUSED)});
  }
}

}  // namespace
