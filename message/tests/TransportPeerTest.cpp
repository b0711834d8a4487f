// Plain and TLS connections with the messenger against the simulated monitoring server over
// loopback TCP: a login and a request through the server's odd framings, the peer closing, a
// silent peer, a refused port, and release of the session inside its own closed report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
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
    // The callback captures this, so a Session has to stay at its address; the tests keep it as a
    // local or on the heap and do not move it.
    closedSub = conn->closedCallbacks().connect([this](string reason) { reasons.push_back(reason.c_str()); });
  }
  // Sends a request and runs the loop until its reply (or local error reply) came.
  ob::message ask(ob::message request, uint32_t timeoutMs = 0) {
    // The reply callback writes into these locals, and h holds the handler until the wait is over.
    // If the connection closes first, the wait ends without a failure and the answer is still the
    // empty message, so callers check the reply or reasons.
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

// The text in field 3 has to equal the value the tests pass to the server as --password, or the
// login is answered with an error.
ob::message login() {
  ob::message m;
  m.setPath2(ob::SYS_TO, 13, 4);
  m.set<ob::U32>(ob::SYS_CMD, 1);
  m.set<ob::String>(1, string("admin"));
  m.set<ob::String>(3, string("secret"));
  return m;
}

// The request that the fault rules for CMD_GET act on. A good reply carries the version text in
// field 22.
ob::message versionRequest() {
  ob::message m;
  m.setPath2(ob::SYS_TO, 24, 2);
  m.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  return m;
}

// Copies the text into a std::string, which gtest can stream into a failure message.
std::string replyText(ob::message const& reply) {
  return ob::replyErrorText(reply).c_str();
}

class TransportPeerTest : public ::testing::Test {
 protected:
  // Gives the tests a virtual clock: request timeouts pass only through advance(), however long
  // the server really takes.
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
    // A fresh server for each case, so the faults of one case do not carry over to the next.
    TestPeer peer(options);
    ASSERT_TRUE(peer.ready());
    Session s(peer.port(), c.tls);
    // Asked before the connection is up: it waits in the medium (or the TLS layer) and goes first.
    ob::message in = s.ask(login());
    ASSERT_FALSE(ob::isErrorReply(in)) << replyText(in);
    // The faults are switched on after the login, so the version exchange is the one sure to meet
    // the odd framing.
    ASSERT_NE(peer.control(c.faults).find("\"ok\": true"), std::string::npos);
    ob::message version = s.ask(versionRequest());
    EXPECT_EQ(std::string(version.get<ob::String>(22).c_str()), "6.43") << replyText(version);
    // The text after << is evaluated only when the check fails, so reasons[0] is not touched while
    // the vector is empty.
    EXPECT_TRUE(s.reasons.empty()) << s.reasons[0];
  }
}

TEST_F(TransportPeerTest, APeerThatClosesGivesOneReportAndTheSessionMayEndInsideIt) {
  TestPeer peer({"--password", "secret"});
  ASSERT_TRUE(peer.ready());
  // On the heap because the callback below deletes it, and with it the session's references to the
  // connection that is reporting.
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
  // Waits on the local vector, since the session and its own reasons are gone once the report has
  // come.
  ASSERT_TRUE(runUntil([&] { return !reasons.empty(); }));
  // One more turn of the loop gives a second report the chance to appear before the exact
  // comparison.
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
  // The handler is kept in h for the whole test, and the 5000 ms are counted on the virtual clock.
  ref_ptr<ob::MessengerHandler> h = s.messenger->send(
      request, [&](ob::message const& reply) { replies.push_back(reply); }, 5000);
  // The server has the request before the clock moves; it answers nothing.
  std::string seen =
      peer.control(R"({"op": "wait", "contains": "CMD_GET", "direction": "in", "timeout": 30})");
  ASSERT_NE(seen.find("\"ok\": true"), std::string::npos) << seen;
  // One millisecond short of the timeout nothing may have arrived; the next step reaches exactly
  // 5000.
  loop_.advance(4999);
  EXPECT_TRUE(replies.empty());
  loop_.advance(1);
  // A further minute shows that the timeout is reported once and not repeated.
  loop_.advance(60000);
  ASSERT_EQ(replies.size(), 1u);
  uint32_t code = 0;
  EXPECT_TRUE(ob::isErrorReply(replies[0], &code));
  EXPECT_EQ(code, ob::ERROR_TIMEOUT);
  // A timed-out request is the request's own failure: the connection must not report itself
  // closed.
  EXPECT_TRUE(s.reasons.empty());
}

TEST_F(TransportPeerTest, ARefusedPortReachesTheConnectionsSubscribersOnce) {
  for (bool tls : {false, true}) {
    // Lives until the end of the round, so it outlasts the session that tries its port.
    RefusingPort refusing;
    Session s(refusing.port(), tls);
    ASSERT_TRUE(runUntil([&] { return !s.reasons.empty(); }));
    // Runs the loop once more, so that a repeated report would be in the vector before it is
    // compared.
    loop_.advance(1);
    // Number and text are built from errno's own value, which on Linux gives "connect failed:
    // 111:Connection refused".
    EXPECT_EQ(s.reasons, std::vector<std::string>{"connect failed: " + std::to_string(ECONNREFUSED) + ":" +
                                                  std::strerror(ECONNREFUSED)});
  }
}

// A logged-in session against a fresh server, for one fault case.
struct FaultCase {
  // When the server is not ready, session stays null and loggedIn false. Each test therefore
  // asserts loggedIn before it uses session.
  FaultCase() : peer({"--password", "secret"}) {
    if (peer.ready()) {
      session = std::make_unique<Session>(peer.port(), false);
      loggedIn = !ob::isErrorReply(session->ask(login()));
    }
  }
  bool control(char const* request) {
    // An answer without this exact text counts as failure, and so does the empty string that
    // control() gives when the channel fails.
    return peer.control(request).find("\"ok\": true") != std::string::npos;
  }
  // Runs until the server has read a request of the command.
  bool serverSaw(char const* cmd) {
    // For CMD_GET this builds {"op": "wait", "contains": "CMD_GET", "direction": "in", "timeout":
    // 30}.
    std::string wait =
        std::string(R"({"op": "wait", "contains": ")") + cmd + R"(", "direction": "in", "timeout": 30})";
    return control(wait.c_str());
  }

  // Declared before session, so the session is torn down while the server object still exists.
  TestPeer peer;
  std::unique_ptr<Session> session;
  bool loggedIn = false;
};

TEST_F(TransportPeerTest, ErrorTwiceHeldAndDroppedRepliesReachTheRequestAsTheyShould) {
  {
    SCOPED_TRACE("error reply");
    // Each block builds its own server and session, so a rule left over from one cannot touch the
    // next.
    FaultCase f;
    ASSERT_TRUE(f.loggedIn);
    ASSERT_TRUE(
        f.control(R"({"op": "error", "errno": "ERROR_FAILED", "errstr": "refused here", "cmd": "CMD_GET"})"));
    ob::message reply = f.session->ask(versionRequest());
    uint32_t code = 0;
    EXPECT_TRUE(ob::isErrorReply(reply, &code));
    EXPECT_EQ(code, ob::ERROR_FAILED);
    EXPECT_EQ(replyText(reply).find("refused here") != std::string::npos, true) << replyText(reply);
    // The rule was for one request.
    EXPECT_FALSE(ob::isErrorReply(f.session->ask(versionRequest())));
  }
  {
    SCOPED_TRACE("reply sent twice");
    FaultCase f;
    ASSERT_TRUE(f.loggedIn);
    ASSERT_TRUE(f.control(R"({"op": "twice", "cmd": "CMD_GET"})"));
    // Counts calls instead of setting a flag, because a duplicate that got through would show only
    // as a second call.
    unsigned calls = 0;
    ob::message request = versionRequest();
    ref_ptr<ob::MessengerHandler> h =
        f.session->messenger->send(request, [&](ob::message const&) { ++calls; });
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    // The next request's reply comes after the duplicate, so the duplicate has been seen by then.
    ob::message after = f.session->ask(versionRequest());
    EXPECT_FALSE(ob::isErrorReply(after)) << replyText(after);
    EXPECT_EQ(calls, 1u);
    EXPECT_TRUE(f.session->reasons.empty());
  }
  {
    SCOPED_TRACE("reply held until released");
    FaultCase f;
    ASSERT_TRUE(f.loggedIn);
    ASSERT_TRUE(f.control(R"({"op": "hold", "cmd": "CMD_GET"})"));
    bool answered = false;
    ob::message request = versionRequest();
    ref_ptr<ob::MessengerHandler> h =
        f.session->messenger->send(request, [&](ob::message const&) { answered = true; });
    // Without this the check below could pass merely because the request had not yet reached the
    // server.
    ASSERT_TRUE(f.serverSaw("CMD_GET"));
    // Lets the loop handle anything that has already arrived, so a reply that was not held would
    // set answered here.
    platform::pumpUntilIdle();
    EXPECT_FALSE(answered);
    ASSERT_TRUE(f.control(R"({"op": "release"})"));
    EXPECT_TRUE(runUntil([&] { return answered; }));
  }
  {
    SCOPED_TRACE("reply dropped");
    FaultCase f;
    ASSERT_TRUE(f.loggedIn);
    ASSERT_TRUE(f.control(R"({"op": "drop", "cmd": "CMD_GET"})"));
    std::vector<ob::message> replies;
    ob::message request = versionRequest();
    ref_ptr<ob::MessengerHandler> h = f.session->messenger->send(
        request, [&](ob::message const& reply) { replies.push_back(reply); }, 5000);
    // The clock moves only after the server has read the request, so the timeout stands for a
    // missing reply and not for an unsent request.
    ASSERT_TRUE(f.serverSaw("CMD_GET"));
    loop_.advance(5000);
    ASSERT_EQ(replies.size(), 1u);
    uint32_t code = 0;
    EXPECT_TRUE(ob::isErrorReply(replies[0], &code));
    EXPECT_EQ(code, ob::ERROR_TIMEOUT);
  }
}

TEST_F(TransportPeerTest, LongFormsReadLikeShortOnes) {
  FaultCase f;
  ASSERT_TRUE(f.loggedIn);
  ASSERT_TRUE(f.control(R"({"op": "faults", "long_forms": true, "extra_fields": true})"));
  ob::message version = f.session->ask(versionRequest());
  // The same field and text as under the other framings: the encoding the server picks must not
  // change what is read.
  EXPECT_EQ(std::string(version.get<ob::String>(22).c_str()), "6.43") << replyText(version);
}

TEST_F(TransportPeerTest, InjectedMalformedForeignAndRawRecordsAreSurvived) {
  FaultCase f;
  ASSERT_TRUE(f.loggedIn);
  std::vector<uint32_t> got;
  // Each message delivered to the handler adds an entry, so a malformed record that got through
  // would change got, whatever value it yielded.
  ref_ptr<ob::MessengerHandler> handler = f.session->messenger->addHandler(
      [&](ob::message const& m) { got.push_back(m.get<ob::U32>(0x100001)); });
  // The handler's own id goes into the bad records, so they are aimed at a live handler: id 5
  // gives "to": [5].
  std::string to = std::to_string(handler->id());
  for (char const* variant : {"badmark", "truncated", "stray", "badkind", "badcount"}) {
    std::string inject = std::string(R"({"op": "inject", "what": "malformed", "variant": ")") + variant +
                         R"(", "to": [)" + to + "]}";
    ASSERT_TRUE(f.control(inject.c_str())) << variant;
  }
  ASSERT_TRUE(f.control(R"({"op": "inject", "what": "foreign", "proto": 2, "hex": "0102030405"})"));
  // A whole record addressed to the handler, written raw: it is delivered.
  ob::message note;
  // The path is the handler's id alone, the same target the malformed records named.
  note.setPath1(ob::SYS_TO, handler->id());
  note.set<ob::U32>(0x100001, 77);
  ob::bytes flat = note.flatten();
  std::string hex;
  for (unsigned char b : flat) {
    // Two hex digits and the terminator. The %02x keeps leading zeros, so 5 becomes "05" and 77
    // becomes "4d".
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  ASSERT_TRUE(
      f.control((std::string(R"({"op": "inject", "what": "record", "hex": ")") + hex + "\"}").c_str()));
  // This reply travels behind the injected records on the same connection, so they have been read
  // by the time it arrives. It also shows that the connection still works.
  ob::message after = f.session->ask(versionRequest());
  EXPECT_FALSE(ob::isErrorReply(after)) << replyText(after);
  // Only the whole record reached the handler; no half record passed for one.
  EXPECT_EQ(got, std::vector<uint32_t>{77});
  EXPECT_TRUE(f.session->reasons.empty());
}

}  // namespace
