// The SNMP walker: its request per walk kind and start OID, the reply checks and end texts fed
// directly, and whole walks against the test server's walk service and its end faults.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "client/snmpwalk/SnmpWalkType.h"
#include "client/snmpwalk/SnmpWalker.h"
#include "common/tests/SessionPeer.h"
#include "message/ReplyStatus.h"
#include "runtime/tests/ShellWord.h"

namespace snmpwalkertest {

using testing_transport::runUntil;
using Parts = std::vector<uint32_t>;

// Drives an SNMP walker through a subclass that records the bindings and the end it reports, and
// makes its reply handler callable from a test. Tests on an idle session need no server: they read
// the built request or hand in replies made by bindingReply(). Tests with a server go in a fixed
// order: connect() brings up the peer, agent() loads the dump under an address and community,
// walker() makes a walker with the same address, and walkToEnd() starts it and pumps until it
// stops. The fixture's peer_ is shared by these helpers and stays empty in the other tests.
class RecordingWalker : public SnmpWalker {
 public:
  explicit RecordingWalker(Session* s) : SnmpWalker(s) {}
  using SnmpWalker::markWalking;
  using SnmpWalker::onReply;
  // The OID is copied into a standard vector so that results can be compared with == and < in the
  // expectations. A binding without an OID is recorded as an empty one.
  void onResult(ob::message const& binding) override {
    vector<uint32_t> oid = binding.get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
    results.push_back(Parts(oid.begin(), oid.end()));
    values.push_back(binding);
  }
  // Counted, not flagged, so that a walk reporting its end twice is noticed.
  void onFinished() override { ++finished; }
  std::vector<Parts> results;
  std::vector<ob::message> values;
  int finished = 0;
};

// Unqualified vector is the runtime's own type, which the message fields and snmpOidAfter() take;
// the tests keep their OIDs in std::vector.
vector<uint32_t> runtime(Parts const& p) {
  vector<uint32_t> out;
  for (uint32_t v : p)
    out.push_back(v);
  return out;
}

// Takes the length along, so a zero byte inside the text does not cut it short.
std::string text(string const& s) {
  return std::string(s.c_str(), s.size());
}

Parts parts(char const* text) {
  Oid o = Oid::parse(string(text));
  return Parts(o.parts.begin(), o.parts.end());
}

// Builds a walk reply with one binding per OID. Bindings are nested messages, so they are
// flattened to bytes before they go into the array. With withOid false the entries are still there
// but lack their OID field, which is a different case from an empty list.
ob::message bindingReply(std::vector<Parts> const& oids, bool withOid = true) {
  vector<ob::bytes> list;
  for (Parts const& p : oids) {
    ob::message b;
    if (withOid)
      b.set<ob::U32Array>(SNMP_BINDING_OID, runtime(p));
    b.set<ob::U32>(SNMP_BINDING_TAG, 2);
    list.push_back(b.flatten());
  }
  ob::message reply;
  reply.set<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, list);
  return reply;
}

// The dump the server replays: two groups, a value continued on a second line, the trailer.
char const dump[] =
    ".1.3.6.1.2.1.1.1.0 = STRING: \"Test host\"\n"
    ".1.3.6.1.2.1.1.3.0 = Timeticks: (4242) 0:00:42.42\n"
    ".1.3.6.1.2.1.1.5.0 = STRING: \"edge\"\n"
    ".1.3.6.1.2.1.2.1.0 = INTEGER: 2\n"
    ".1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1\n"
    ".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n"
    ".1.3.6.1.2.1.2.2.1.2.1 = STRING: \"lo\"\n"
    ".1.3.6.1.2.1.2.2.1.2.2 = STRING: \"eth0\"\n"
    ".1.3.6.1.2.1.2.2.1.6.2 = Hex-STRING: 00 1A 2B\n3C 4D 5E\n"
    ".1.3.6.1.2.1.4.1.0 = INTEGER: 2\n"
    "No more variables left in this MIB View (It is past the end of the MIB tree)\n";

std::string jsonText(char const* text) {
  std::string out;
  for (char const* c = text; *c; ++c) {
    if (*c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(*c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(static_cast<unsigned char>(*c)));
      out += hex;
    } else if (*c == '"' || *c == '\\') {
      out += std::string("\\") + *c;
    } else {
      out += *c;
    }
  }
  return out;
}

uint32_t address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Network byte order, as the session's address fields hold it.
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// Tests that use agent() or walker() must call connect() first, since both reach through peer_.
// The peer is created there and not in SetUp(), so tests on an idle session start no server.
class SnmpWalkerTest : public ::testing::Test {
 protected:
  void connect() {
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
  }
  void agent(char const* end = nullptr, char const* community = "public") {
    std::string req = std::string("{\"op\": \"snmp_walk\", \"address\": \"192.0.2.9\", \"community\": \"") +
                      community + "\", \"text\": \"" + jsonText(dump) + "\"";
    if (end)
      req += std::string(", \"end\": \"") + end + "\"";
    req += "}";
    ASSERT_NE(peer_->controlAnswer(req).find("\"bindings\": 10"), std::string::npos);
  }
  // Returns the walker configured but not started, so a test can still set an agent or more
  // parameters. The address has to be the one agent() registers.
  ref_ptr<RecordingWalker> walker(uint32_t type, char const* start, char const* community = "public") {
    ref_ptr<RecordingWalker> w = new RecordingWalker(peer_->session.get());
    w->walkType = type;
    w->currentOid = Oid::parse(string(start));
    w->address = address(192, 0, 2, 9);
    w->params.set<ob::String>(5, community);
    return w;
  }
  // Returns false when the walk is still running after runUntil() gives up.
  bool walkToEnd(RecordingWalker* w) {
    w->start();
    return runUntil([&] { return !w->walking(); });
  }
  // Disconnects while the peer still exists, then destroys it. Both checks are needed because this
  // also runs after tests that never connected.
  void TearDown() override {
    if (peer_ && peer_->session)
      peer_->session->disconnect();
    peer_.reset();
  }
  std::optional<testing_session::SessionPeer> peer_;
};

TEST_F(SnmpWalkerTest, RequestFieldsPerKindAndStartOid) {
  ref_ptr<Session> idle = new testing_session::TestSession;
  struct Case {
    uint32_t type;
    char const* start;
    uint32_t agent;
    Parts path;
    Parts oid;
    bool next;
  };
  // A full walk ignores its start OID and begins at 0.0. The others use theirs, filled up to two
  // parts, as the encoding of an OID joins its first two: "5" becomes 5.0 and an empty one 0.0. An
  // agent puts 103, 78 and its id before the 34 in the path; agent 0 gives the direct path just as
  // noAgent does.
  Case const cases[] = {
      {snmpWalkAll, "1.3.6.1", SnmpWalker::noAgent, {34}, {0, 0}, true},
      {snmpWalkAll, "", 0, {34}, {0, 0}, true},
      {snmpWalkSubtree, "5", SnmpWalker::noAgent, {34}, {5, 0}, true},
      {snmpWalkSubtree, "1.3.6.1.2.1.2", 7, {103, 78, 7, 34}, {1, 3, 6, 1, 2, 1, 2}, true},
      {snmpWalkSpecificOid,
       "1.3.6.1.2.1.1.5.0",
       SnmpWalker::noAgent,
       {34},
       {1, 3, 6, 1, 2, 1, 1, 5, 0},
       false},
      {snmpWalkSpecificOid, "", 12, {103, 78, 12, 34}, {0, 0}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(snmpWalkTypeName(c.type)) + " " + c.start);
    ref_ptr<RecordingWalker> w = new RecordingWalker(idle.get());
    w->walkType = c.type;
    w->currentOid = Oid::parse(string(c.start));
    w->agentId = c.agent;
    w->address = address(10, 1, 2, 3);
    w->params.set<ob::String>(5, "public");
    // Not connected: the walk stops at once, with the start OID made ready for the request.
    w->start();
    EXPECT_FALSE(w->walking());
    EXPECT_EQ(w->statusText(), "not connected");
    EXPECT_EQ(w->finished, 1);
    ob::message r;
    w->buildRequest(r);
    vector<uint32_t> path = r.get<ob::U32Array>(ob::SYS_TO, vector<uint32_t>());
    EXPECT_EQ(Parts(path.begin(), path.end()), c.path);
    EXPECT_EQ(r.get<ob::U32>(ob::SYS_CMD), 2u);
    EXPECT_EQ(r.get<ob::U32>(SNMP_WALK_FIELD_ADDRESS), address(10, 1, 2, 3));
    // For a specific OID the field must be absent, not present and false.
    EXPECT_EQ(r.has<ob::Bool>(SNMP_WALK_FIELD_NEXT), c.next);
    if (c.next) {
      EXPECT_TRUE(r.get<ob::Bool>(SNMP_WALK_FIELD_NEXT));
    }
    vector<ob::bytes> vars = r.get<ob::MessageArray>(SNMP_WALK_FIELD_BINDINGS, vector<ob::bytes>());
    ASSERT_EQ(vars.size(), 1u);
    // The requested OID sits in a flattened binding, so it has to be unpacked before it can be
    // compared.
    vector<uint32_t> oid = ob::message(vars[0]).get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
    EXPECT_EQ(Parts(oid.begin(), oid.end()), c.oid);
    EXPECT_EQ(r.get<ob::String>(5), "public");
    // The tries and time-out go only when edited away from the defaults.
    EXPECT_FALSE(r.has<ob::U32>(105));
    EXPECT_FALSE(r.has<ob::U32>(106));
    // The base keeps the OID as it was given, without the filling: for "5" it is 5 while the
    // request asks for 5.0.
    if (c.type != snmpWalkAll) {
      EXPECT_EQ(Parts(w->baseOid.parts.begin(), w->baseOid.parts.end()),
                Parts(c.start[0] ? parts(c.start) : Parts{}));
    }
  }
  // Edited values do travel: field 105 takes the tries and 106 the time-out in milliseconds.
  ref_ptr<RecordingWalker> w = new RecordingWalker(idle.get());
  w->tries = 5;
  w->timeoutMs = 1500;
  ob::message r;
  w->buildRequest(r);
  EXPECT_EQ(r.get<ob::U32>(105), 5u);
  EXPECT_EQ(r.get<ob::U32>(106), 1500u);
}

TEST_F(SnmpWalkerTest, OidOrder) {
  struct Case {
    char const* a;
    char const* b;
    bool after;
  };
  // The first differing part decides, whatever the lengths: 1.3.7 comes after 1.3.6.9.9 because 7
  // is greater than 6. If one OID is the beginning of the other, the longer comes after. Equal
  // OIDs are not after each other, which is what lets a repeated OID end a walk.
  Case const cases[] = {
      {"1.3.6.2", "1.3.6.1", true},   {"1.3.6.1", "1.3.6.2", false}, {"1.3.6.1", "1.3.6.1", false},
      {"1.3.6.1.0", "1.3.6.1", true}, {"1.3.6", "1.3.6.1", false},   {"2", "1.9.9.9", true},
      {"1.3.7", "1.3.6.9.9", true},
  };
  for (Case const& c : cases) {
    Parts a = parts(c.a), b = parts(c.b);
    EXPECT_EQ(snmpOidAfter(runtime(a), runtime(b)), c.after) << c.a << " after " << c.b;
  }
  EXPECT_FALSE(snmpOidAfter(vector<uint32_t>(), vector<uint32_t>()));
}

// Replies fed straight to a walker in the middle of a walk of the given kind at 1.3.6.1.2.1.2.
TEST_F(SnmpWalkerTest, ReplyChecksAndEndTexts) {
  ref_ptr<Session> idle = new testing_session::TestSession;
  ob::message error;
  error.set<ob::U32>(ob::SYS_STATUS, ob::STATUS_ERROR);
  error.set<ob::U32>(ob::SYS_ERRNO, 0xFE000D);
  error.set<ob::String>(ob::SYS_ERRSTR, "no answer from the device");
  struct Case {
    char const* what;
    uint32_t type;
    ob::message reply;
    std::string status;  // empty: the walk goes on
    size_t results;
  };
  // The current OID and the base are both 1.3.6.1.2.1.2. The order is judged before the subtree:
  // 1.3.6.1.2 lies outside the subtree too, yet ends as "end of mib", while 1.3.6.1.2.1.3.1 is
  // greater but outside and ends as "done". A specific request takes whatever OID comes back. With
  // several bindings the first decides, so the greater second one does not rescue the reply.
  std::vector<Case> const cases = {
      {"greater", snmpWalkAll, bindingReply({parts("1.3.6.1.2.1.2.1.0")}), "", 1},
      {"equal", snmpWalkAll, bindingReply({parts("1.3.6.1.2.1.2")}), "end of mib", 0},
      {"prefix", snmpWalkSubtree, bindingReply({parts("1.3.6.1.2")}), "end of mib", 0},
      {"smaller", snmpWalkAll, bindingReply({parts("1.3.6.1.2.1.1.9")}), "end of mib", 0},
      {"left the subtree", snmpWalkSubtree, bindingReply({parts("1.3.6.1.2.1.3.1")}), "done", 0},
      {"inside the subtree", snmpWalkSubtree, bindingReply({parts("1.3.6.1.2.1.2.2")}), "", 1},
      {"specific, equal", snmpWalkSpecificOid, bindingReply({parts("1.3.6.1.2.1.2")}), "done", 1},
      {"specific, smaller", snmpWalkSpecificOid, bindingReply({parts("1.3")}), "done", 1},
      {"no bindings", snmpWalkAll, bindingReply({}), "no response", 0},
      {"no field", snmpWalkAll, ob::message(), "no response", 0},
      {"binding without OID", snmpWalkAll, bindingReply({parts("1.3.6.1.2.1.9")}, false), "end of mib", 0},
      {"first of several counts", snmpWalkAll, bindingReply({parts("1.3.6.1.2.1.1"), parts("1.3.6.1.2.1.9")}),
       "end of mib", 0},
      {"error reply", snmpWalkAll, error, text(ob::replyErrorText(error)), 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<RecordingWalker> w = new RecordingWalker(idle.get());
    w->walkType = c.type;
    w->currentOid = Oid::parse(string("1.3.6.1.2.1.2"));
    w->baseOid = w->currentOid;
    // Stands in for start(), which would end at once on the idle session; that is also why the
    // base is set by hand above.
    w->markWalking();
    w->onReply(c.reply);
    EXPECT_EQ(w->results.size(), c.results);
    if (c.status.empty()) {
      // The next request could not go out on the idle session.
      EXPECT_EQ(text(w->statusText()), "not connected");
      EXPECT_EQ(w->finished, 1);
    } else {
      EXPECT_EQ(text(w->statusText()), c.status);
    }
  }
  // An empty text would make the error case in the table read as "the walk goes on".
  EXPECT_FALSE(ob::replyErrorText(error).empty());
}

// OIDs that rise for ever: the walk ends at its result limit with a status saying so.
TEST_F(SnmpWalkerTest, AWalkEndsAtItsResultLimit) {
  ref_ptr<Session> idle = new testing_session::TestSession;
  ref_ptr<RecordingWalker> w = new RecordingWalker(idle.get());
  w->walkType = snmpWalkAll;
  // Lowered so that three replies are enough to pass it.
  w->resultLimit = 2;
  w->currentOid = Oid::parse(string("1.3.6.1.2.1.2"));
  for (char const* next : {"1.3.6.1.2.1.2.1", "1.3.6.1.2.1.2.2", "1.3.6.1.2.1.2.3"}) {
    // Each reply ends the walk on the idle session ("not connected"); walking again goes on.
    w->markWalking();
    w->onReply(bindingReply({parts(next)}));
  }
  // Three rising OIDs were offered and two kept. The count has to last across markWalking(); if it
  // began again each round, the third would be taken as well.
  EXPECT_EQ(w->results.size(), 2u);
  EXPECT_EQ(w->resultCount(), 2u);
  EXPECT_EQ(text(w->statusText()), "stopped after 2 results");
  EXPECT_EQ(SnmpWalker::maxResults, 1000000u);
}

TEST_F(SnmpWalkerTest, StopWhileIdleOnlySaysStopped) {
  ref_ptr<Session> idle = new testing_session::TestSession;
  ref_ptr<RecordingWalker> w = new RecordingWalker(idle.get());
  // Stopping sets the status but reports no end, because no walk was running. During a walk the
  // same call does report one.
  w->stopAction();
  EXPECT_EQ(w->statusText(), "stopped");
  EXPECT_EQ(w->finished, 0);
  EXPECT_FALSE(w->walking());
}

TEST_F(SnmpWalkerTest, WalksAgainstTheServer) {
  connect();
  struct Case {
    char const* what;
    char const* end;
    uint32_t type;
    char const* start;
    char const* community;
    size_t results;
    std::string status;
  };
  // The dump has three bindings under 1.3.6.1.2.1.1, six under 1.3.6.1.2.1.2 and one under
  // 1.3.6.1.2.1.4. The subtree walk of the middle group is "done" when 1.3.6.1.2.1.4.1.0 comes
  // back. The last group has nothing after it, so that walk meets the end of the MIB instead.
  Case const cases[] = {
      {"all", nullptr, snmpWalkAll, "", "public", 10, "end of mib"},
      {"all, end view", "view", snmpWalkAll, "1.3.6.1.2.1", "public", 10, "end of mib"},
      {"all, wrap", "wrap", snmpWalkAll, "", "public", 10, "end of mib"},
      {"all, empty", "empty", snmpWalkAll, "", "public", 10, "no response"},
      {"subtree", nullptr, snmpWalkSubtree, "1.3.6.1.2.1.2", "public", 6, "done"},
      {"subtree at the end", nullptr, snmpWalkSubtree, "1.3.6.1.2.1.4", "public", 1, "end of mib"},
      {"specific", nullptr, snmpWalkSpecificOid, "1.3.6.1.2.1.1.5.0", "public", 1, "done"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    agent(c.end);
    ref_ptr<RecordingWalker> w = walker(c.type, c.start, c.community);
    ASSERT_TRUE(walkToEnd(w.get()));
    EXPECT_EQ(w->results.size(), c.results);
    EXPECT_EQ(text(w->statusText()), c.status);
    EXPECT_EQ(w->finished, 1);
    // Strictly rising, so no binding came twice. Comparing vectors follows the same order as
    // snmpOidAfter(): part by part, the shorter first when it begins the other.
    for (size_t i = 1; i < w->results.size(); ++i)
      EXPECT_LT(w->results[i - 1], w->results[i]);
  }
  // The values arrive as the server sent them.
  agent();
  ref_ptr<RecordingWalker> w = walker(snmpWalkSpecificOid, "1.3.6.1.2.1.2.2.1.6.2");
  ASSERT_TRUE(walkToEnd(w.get()));
  ASSERT_EQ(w->values.size(), 1u);
  EXPECT_EQ(w->values[0].get<ob::U32>(SNMP_BINDING_TAG), 4u);
  // The value's two dump lines arrive joined as six bytes. The length is given because the first
  // byte is zero and would otherwise end the literal.
  EXPECT_EQ(w->values[0].get<ob::String>(5), string("\x00\x1a\x2b\x3c\x4d\x5e", 6));
}

TEST_F(SnmpWalkerTest, FailuresEndTheWalkWithTheServersText) {
  connect();
  agent("error");
  ref_ptr<RecordingWalker> w = walker(snmpWalkAll, "");
  ASSERT_TRUE(walkToEnd(w.get()));
  // The error comes after the last binding, and what was received before it is kept.
  EXPECT_EQ(w->results.size(), 10u);
  EXPECT_NE(w->statusText().find("agent error"), string::npos) << w->statusText().c_str();

  agent();
  // The dump is registered under "public", so a request with another community gets no answer and
  // the walk ends without results.
  w = walker(snmpWalkAll, "", "wrong");
  ASSERT_TRUE(walkToEnd(w.get()));
  EXPECT_TRUE(w->results.empty());
  EXPECT_NE(w->statusText().find("no answer from the device"), string::npos) << w->statusText().c_str();

  // Through an agent the server does not know.
  w = walker(snmpWalkAll, "");
  w->agentId = 4242;
  ASSERT_TRUE(walkToEnd(w.get()));
  EXPECT_TRUE(w->results.empty());
  EXPECT_NE(w->statusText().find("unknown agent"), string::npos) << w->statusText().c_str();
}

TEST_F(SnmpWalkerTest, StopAbandonsTheRequestAndDestroyingDropsIt) {
  connect();
  agent();
  ref_ptr<RecordingWalker> w = walker(snmpWalkAll, "");
  w->start();
  // The reply is not handled until the loop runs, so the walk is still open here and the stop
  // meets a request under way.
  EXPECT_TRUE(w->walking());
  w->stopAction();
  EXPECT_FALSE(w->walking());
  EXPECT_EQ(w->statusText(), "stopped");
  EXPECT_EQ(w->finished, 1);
  // Gives the reply to the abandoned request time to arrive; it must neither add a result nor
  // report the end a second time.
  ASSERT_TRUE(peer_->settle());
  EXPECT_TRUE(w->results.empty());
  EXPECT_EQ(w->finished, 1);
  // A walker let go of mid-walk is never called back (ASan would see it).
  w->start();
  // Drops the test's reference with the second request still open; settling afterwards lets its
  // reply come in with the walker gone.
  w = nullptr;
  ASSERT_TRUE(peer_->settle());
}

TEST_F(SnmpWalkerTest, SecretsReachNoLog) {
  connect();
  agent();
  ref_ptr<RecordingWalker> w = walker(snmpWalkSpecificOid, "1.3.6.1.2.1.1.5.0");
  w->params.set<ob::String>(11, "auth-secret-x");
  w->params.set<ob::String>(12, "crypt-secret-y");
  ASSERT_TRUE(walkToEnd(w.get()));
  EXPECT_EQ(w->statusText(), "done");
  bool seen = false;
  for (std::string const& line : peer_->incoming()) {
    EXPECT_EQ(line.find("auth-secret-x"), std::string::npos);
    EXPECT_EQ(line.find("crypt-secret-y"), std::string::npos);
    // The mask must turn up at least once. Without this check the test would also pass if the
    // request had not been recorded at all.
    seen = seen || line.find("***") != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

// The system and interfaces groups of Debian's snmpd on loopback, dumped by snmpwalk -On and
// replayed by the test server: a subtree walk from 1.3.6.1.2.1 takes every binding in order.
TEST_F(SnmpWalkerTest, RealAgentDumpWalksToTheEndOfTheMib) {
  std::string dumped;
  // The path is quoted as one shell word because popen() hands the line to a shell, where a space
  // in the source directory would split it.
  std::string dump = "cd " + testing_shell::shellWord(ZORV_SOURCE_DIR "/tools/testpeer") +
                     " && python3 -B -m testpeer.snmpdump";
  FILE* p = ::popen(dump.c_str(), "r");
  ASSERT_TRUE(p);
  char buf[4096];
  // Reads to the end of the output before pclose(), which waits for the command to exit.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
    dumped.append(buf, n);
  int status = ::pclose(p);
  // pclose() returns a wait status, and the exit code in it is valid only if the command exited by
  // itself. Code 2 skips the test; any other failure fails it below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
    GTEST_SKIP() << "snmpd and snmpwalk are not installed";
  ASSERT_EQ(status, 0);
  // Counts the bindings independently of the server. With numeric output a binding's line starts
  // with a dot, so continued values are left out; the end notice can follow an OID on such a line
  // and is excluded by its text. A last line without a line feed is still counted.
  size_t lines = 0;
  for (size_t at = 0; at < dumped.size();) {
    size_t end = dumped.find('\n', at);
    std::string line = dumped.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line[0] == '.' && line.find("No more variables") == std::string::npos)
      ++lines;
    at = end == std::string::npos ? dumped.size() : end + 1;
  }
  connect();
  std::string answer = peer_->controlAnswer(
      "{\"op\": \"snmp_walk\", \"address\": \"192.0.2.9\", \"community\": \"public\", \"text\": \"" +
      jsonText(dumped.c_str()) + "\"}");
  ASSERT_NE(answer.find("\"bindings\": " + std::to_string(lines)), std::string::npos) << answer;
  ref_ptr<RecordingWalker> w = walker(snmpWalkSubtree, "1.3.6.1.2.1");
  ASSERT_TRUE(walkToEnd(w.get()));
  // The dump holds nothing beyond the subtree, so the walk runs out of variables instead of
  // leaving it with "done".
  EXPECT_EQ(text(w->statusText()), "end of mib");
  EXPECT_EQ(w->results.size(), lines);
  ASSERT_FALSE(w->results.empty());
  // The very first binding must be there too: the walk asks for what follows 1.3.6.1.2.1 and must
  // not step over it.
  EXPECT_EQ(w->results.front(), parts("1.3.6.1.2.1.1.1.0"));
}

}  // namespace snmpwalkertest
