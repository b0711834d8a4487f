// The session against the simulated server on loopback, plain and TLS: the login chain's exact
// order, the failure table (silent servers included), state report sequences, the keep-alive and
// its deadline, run-id changes, and the mirror map across reconnects.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <chrono>

#include "SessionPeer.h"
#include "common/mirror/ClientClasses.h"
#include "common/object/TypeRegistry.h"
#include "common/types/ClientService.h"
#include "message/tests/LoopbackSocket.h"

using namespace testing_session;
using testing_transport::CoutCapture;
using testing_transport::runUntil;

namespace {

// The settings requests (the keep-alives) the client has sent so far.
int keepaliveRequests(SessionPeer& p) {
  // The text matches only when SYS_REPLYEXP directly follows the path, which leaves out the
  // subscription to the same path, whose SYS_FROM the login test checks. The login's own settings
  // read matches as well, so a freshly connected session counts 1 and its nth keep-alive makes n +
  // 1.
  int n = 0;
  for (auto const& line : p.incoming()) {
    if (line.find("SYS_TO=[103, 100]; bool SYS_REPLYEXP") != std::string::npos)
      ++n;
  }
  return n;
}

// A text shorter than the head compares unequal, so an empty or cut report gives false and does
// not throw.
bool startsWith(std::string const& text, std::string const& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Runs the same login over four transports and compares what the server recorded, request by
// request, with one list. Cutting the writes or shrinking the TLS frames must change neither the
// requests nor their order.
TEST(SessionTest, LoginChainInItsExactOrderOverEveryTransport) {
  struct Case {
    char const* name;
    bool tls;
    char const* faults;
  };
  Case cases[] = {
      {"plain", false, nullptr},
      {"tls", true, nullptr},
      {"plain, writes cut every 3 bytes, 0xFF protos", false,
       R"({"op": "faults", "split_every": 3, "same_proto": true})"},
      {"tls, 7-byte frames", true, R"({"op": "faults", "frame_size": 7})"},
  };
  // Each request the client makes, in order, by what its record must contain.
  std::vector<std::vector<std::string>> expected = {
      {"SYS_TO=[13, 4]", "u32 7=11", "SYS_CMD=1;", "string 3='***'", "string 1='admin'"},
      {"SYS_TO=[24, 2]", "SYS_CMD=CMD_GET"},
      {"SYS_TO=[103, 100]", "SYS_FROM=[", "SYS_CMD=CMD_SUBSCRIBE"},
      {"SYS_TO=[103, 100]", "SYS_REPLYEXP=true", "SYS_CMD=CMD_GET"},
      {"SYS_TO=[103, 1]", "SYS_CMD=CMD_SUBSCRIBE"},
      {"SYS_TO=[103, 1]", "STD_FILTER=7", "STD_GETALLID=0xffffffff", "SYS_CMD=CMD_GETALL"},
      {"SYS_TO=[103, 3]", "SYS_CMD=CMD_SUBSCRIBE"},
      {"SYS_TO=[103, 3]", "STD_GETALLID=0xffffffff", "SYS_CMD=CMD_GETALL"},
      {"SYS_TO=[103, 58]", "SYS_CMD=CMD_SUBSCRIBE"},
      {"SYS_TO=[103, 58]", "SYS_CMD=CMD_GETALL"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own peer, so the recorded requests and the reports belong to this login
    // alone and can be compared as whole lists.
    SessionPeer p({}, c.tls);
    ASSERT_TRUE(p.ready());
    if (c.faults) {
      ASSERT_TRUE(p.control(c.faults));
    }
    CoutCapture log;
    p.connect();
    ASSERT_TRUE(p.runUntilState(2));
    // Comparing the whole vector also rules out repeated or extra reports, which a check of the
    // last state would miss.
    EXPECT_EQ(p.reports, (std::vector<Report>{{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}}));
    // The SNMP profile list starts with the connected state: its requests may still be on the way.
    (void)runUntil([&] { return p.incoming().size() >= expected.size(); }, 10);
    std::vector<std::string> in = p.incoming();
    // The size must match before the loop, because the loop indexes expected with positions from
    // in: an eleventh request would read past the ten entries. It also turns a surplus request
    // into a failure.
    ASSERT_EQ(in.size(), expected.size());
    for (size_t i = 0; i < in.size(); ++i) {
      // The parts of one request may stand anywhere in its record, in any order. Only the order of
      // the requests themselves is fixed, through the index i.
      for (auto const& part : expected[i])
        EXPECT_NE(in[i].find(part), std::string::npos)
            << "request " << i << ": " << in[i] << " lacks " << part;
    }
    EXPECT_EQ(std::string(p.session->serverVersion().c_str()), "6.43");
    EXPECT_EQ(std::string(p.session->settingsPath().c_str()), "/zorv/");
    ASSERT_NE(p.session->getConfig(), nullptr);
    ASSERT_NE(p.session->snmpContext(), nullptr);
    EXPECT_NE(p.session->snmpContext()->profiles.get(), nullptr);
    // Only a plain login is noted as travelling in the clear.
    EXPECT_EQ(log.text().find("unencrypted") != std::string::npos, !c.tls);
  }
}

// Every row makes one change to the server, the password or the mode, then logs in and compares
// the complete report sequence. Rows with quietAfter are driven by the simulated clock and prove
// the exact length of a step's deadline; the others run until the last expected state arrives.
// What must be left of the connection afterwards depends on that last state.
TEST(SessionTest, FailureTableOneRowPerServerBehaviour) {
  struct Row {
    char const* name;
    std::vector<std::string> options;
    char const* control;  // set before connecting
    char const* password;
    std::vector<Report> reports;  // a text ending in "..." is matched as a prefix
    // A server that goes quiet: once its log holds `quietAfter`, the clock moves on by `waitMs`,
    // and the last report must come at that moment and not a millisecond earlier.
    char const* quietAfter = nullptr;
    // Used only together with quietAfter. It must be at least 1, since the loop below first
    // advances by waitMs - 1 and the value is unsigned.
    uint32_t waitMs = 0;
    bool tlsLogin = false;  // a TLS login to this plain server
  };
  Row rows[] = {
      {"wrong password", {}, nullptr, "wrong", {{1, "connecting"}, {3, "login failed: ..."}}},
      {"version reply with an error",
       {},
       R"({"op": "error", "errno": "ERROR_FAILED", "errstr": "no version", "path": [24, 2]})",
       nullptr,
       {{1, "connecting"}, {0, "get version failed: no version (6)"}}},
      {"settings path missing",
       {},
       R"({"op": "error", "errno": "ERROR_BRKPATH", "cmd": "CMD_GET", "path": [103, 100]})",
       nullptr,
       {{1, "connecting"}, {0, "no zorv package"}}},
      {"settings reply with another error",
       {},
       R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "later", "cmd": "CMD_GET", "path": [103, 100]})",
       nullptr,
       {{1, "connecting"}, {0, "get settings failed: later (12)"}}},
      {"not enabled",
       {},
       R"({"op": "settings", "enabled": false})",
       nullptr,
       {{1, "connecting"}, {0, "zorv not enabled"}}},
      {"status without running",
       {},
       R"({"op": "settings", "status": "stopped"})",
       nullptr,
       {{1, "connecting"}, {0, "server status: stopped"}}},
      {"another version",
       {"--version-text", "6.44"},
       nullptr,
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {4, "6.44"}}},
      {"the version glued to more text",
       {"--version-text", "6.43b"},
       nullptr,
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {4, "6.43b"}}},
      {"the version cut at its blank",
       {"--version-text", "6.43 test build"},
       nullptr,
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}}},
      {"no version text",
       {"--version-text", ""},
       nullptr,
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}}},
      {"list of lists unreadable",
       {},
       R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "try later", "cmd": "CMD_GETALL", "path": [103, 1], "count": 2})",
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {0, "cannot read the object lists: try later (12)"}}},
      {"configuration unreadable",
       {},
       R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "try later", "cmd": "CMD_GETALL", "path": [103, 3], "count": 2})",
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {0, "no server configuration: try later (12)"}}},
      {"settings path without its slash",
       {"--settings-path", "/srv/z"},
       nullptr,
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}}},
      {"login never answered",
       {},
       R"({"op": "faults", "silent": true})",
       nullptr,
       {{1, "connecting"}, {0, "timed out waiting for the login reply"}},
       "silent, not sent",
       Session::loginStepMs},
      {"a TLS login to a plain server",
       {},
       nullptr,
       nullptr,
       {{1, "connecting"}, {0, "timed out waiting for the login reply"}},
       "ignore frame proto:3",
       Session::loginStepMs,
       true},
      {"version never answered",
       {},
       R"({"op": "drop", "path": [24, 2]})",
       nullptr,
       {{1, "connecting"}, {0, "timed out waiting for the server version"}},
       "dropped reply",
       Session::loginStepMs},
      {"settings never answered",
       {},
       R"({"op": "drop", "cmd": "CMD_GET", "path": [103, 100]})",
       nullptr,
       {{1, "connecting"}, {0, "timed out waiting for the server settings"}},
       "dropped reply",
       Session::loginStepMs},
      {"list of lists never sent",
       {},
       R"({"op": "drop", "cmd": "CMD_GETALL", "path": [103, 1]})",
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {0, "timed out waiting for the object lists"}},
       "dropped reply",
       Session::loginStepMs},
      {"configuration never sent",
       {},
       R"({"op": "drop", "cmd": "CMD_GETALL", "path": [103, 3]})",
       nullptr,
       {{1, "connecting"}, {1, "getting stuff"}, {0, "timed out waiting for the server configuration"}},
       "dropped reply",
       Session::loginStepMs},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    SessionPeer p(row.options);
    ASSERT_TRUE(p.ready());
    if (row.control) {
      ASSERT_TRUE(p.control(row.control));
    }
    // A null password leaves the one SessionPeer has already put into its info. Password and mode
    // must both be set before connect() for the login to use them.
    if (row.password)
      p.info->password = row.password;
    if (row.tlsLogin)
      p.info->mode = ServerInfo::modeTls;
    CoutCapture log;
    p.connect();
    int last = row.reports.back().state;
    if (row.quietAfter) {
      // The server's log line shows that the request has reached it, so the client is already
      // waiting for that reply when the clock moves. Advancing earlier would not measure this
      // step's deadline.
      ASSERT_TRUE(p.runUntilServerLogged(row.quietAfter));
      p.loop.advance(row.waitMs - 1);
      // The range stops one short of the end: one millisecond before the deadline every report but
      // the last must be there. The next advance of 1 then makes up the full waitMs.
      EXPECT_EQ(p.reports, std::vector<Report>(row.reports.begin(), row.reports.end() - 1));
      p.loop.advance(1);
    }
    ASSERT_TRUE(p.runUntilState(last));
    // Anything late would come from the loop.
    platform::pumpUntilIdle();
    // The sizes are asserted before the loop reads p.reports[i]. The message guards against an
    // empty list, where back() would be undefined.
    ASSERT_EQ(p.reports.size(), row.reports.size()) << (p.reports.empty() ? "" : p.reports.back().text);
    for (size_t i = 0; i < row.reports.size(); ++i) {
      std::string const& want = row.reports[i].text;
      EXPECT_EQ(p.reports[i].state, row.reports[i].state) << i;
      // A wanted text of "login failed: ..." loses its last three characters and is matched as the
      // prefix "login failed: ", so the server's own wording after it does not matter. Texts
      // without the dots must match completely.
      if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
        EXPECT_TRUE(startsWith(p.reports[i].text, want.substr(0, want.size() - 3))) << p.reports[i].text;
      else
        EXPECT_EQ(p.reports[i].text, want);
    }
    // A failure (0) and a refused login (3) must both take down the messenger and all mirrors,
    // whichever step of the login they interrupt.
    if (last == 0 || last == 3) {
      // Nothing of the connection is left.
      EXPECT_EQ(p.session->messenger(), nullptr);
      EXPECT_EQ(p.session->mirrorCount(), 0u);
      EXPECT_EQ(p.session->rootMirror(), nullptr);
    }
    // State 4 reports another server version but is no disconnect: messenger and SNMP context stay
    // usable, and the version is also written to the log.
    if (last == 4) {
      // The connection stays, with its services.
      EXPECT_NE(p.session->messenger(), nullptr);
      EXPECT_NE(p.session->snmpContext(), nullptr);
      EXPECT_NE(log.text().find("server version: " + p.reports.back().text), std::string::npos);
    }
    // The row is found by its name, so renaming it in the table needs the same change here, or
    // this check no longer runs. The path "/srv/z" must come back with a slash added.
    if (std::string(row.name) == "settings path without its slash") {
      EXPECT_EQ(std::string(p.session->settingsPath().c_str()), "/srv/z/");
    }
  }
}

// These failures happen before any login message, so the test uses a bare TestSession and its own
// loop instead of a SessionPeer with a server.
TEST(SessionTest, ConnectionFailuresEndInStateZeroWithTheirText) {
  // Declared first and therefore destroyed last, after the sessions made in the loop below.
  testing_transport::LoopContext loop;
  CoutCapture log;
  struct Row {
    char const* name;
    uint32_t mode;
    char const* address;
    std::string expected;
  };
  // The port is taken from a listener that lives only inside the block. Once it is gone nobody
  // listens there, which gives the "refused" row a local port that turns the connection down.
  uint16_t closedPort;
  {
    testing_transport::Listener l;
    closedPort = l.port();
  }
  Row rows[] = {
      {"refused", ServerInfo::modePlain, "127.0.0.1", "connect failed: "},
      {"name not found", ServerInfo::modePlain, "no-such-host.invalid", "cannot resolve address"},
      {"unknown mode", 7, "127.0.0.1", "unknown connection mode 7"},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    ref_ptr<TestSession> s = new TestSession;
    ref_ptr<ServerInfo> info = new ServerInfo;
    info->mode = row.mode;
    info->address = row.address;
    info->port = closedPort;
    std::vector<Report> reports;
    // The handler gets only the state, so the text is read from the session at the moment of the
    // report, before a later state can replace it. It captures by reference, which holds no extra
    // reference to the session.
    s->connect(*info, [&](int state) { reports.push_back({state, s->stateText().c_str()}); });
    // Waiting for the last report to be 0 works whether the failure is found inside connect() or
    // only later from the loop.
    ASSERT_TRUE(runUntil([&] { return !reports.empty() && reports.back().state == 0; }));
    EXPECT_TRUE(startsWith(reports.back().text, row.expected)) << reports.back().text;
    EXPECT_EQ(s->messenger(), nullptr);
  }
}

// Holds back the reply to the configuration request so that the login is certain to be halfway
// when the server closes the connection.
TEST(SessionTest, ServerClosingMidPageFailsWithTheConnectionsText) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 3]})"));
  CoutCapture log;
  p.connect();
  // The close is injected only after the server has seen the read of [103, 3]. Sent earlier, it
  // could end the login in another step, and the test would no longer cover an open page.
  ASSERT_TRUE(p.runUntilServerSaw("SYS_TO=[103, 3]; bool SYS_REPLYEXP"));
  ASSERT_TRUE(p.control(R"({"op": "inject", "what": "close"})"));
  ASSERT_TRUE(p.runUntilState(0));
  // The connection's own text must win over the "no server configuration" wording that an error
  // reply to this same request produces in the failure table.
  EXPECT_EQ(p.reports.back(), (Report{0, "connection closed"}));
  EXPECT_EQ(p.session->mirrorCount(), 0u);
}

// Calls connect() on a session that is already connected. The reports must read like a first
// login, and the mirrors of the old connection must not be handed out again.
TEST(SessionTest, ReconnectHearsConnectingOnlyAndGetsNewMirrors) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  // The reference keeps the old mirror alive across the reconnect. Without it a new mirror could
  // be placed at the freed address, and comparing the pointers below would prove nothing.
  ref_ptr<AMirror> first = p.session->getListMirror<Device>(15, false);
  ASSERT_NE(first.get(), nullptr);
  // The same list id answers the same mirror, whatever the ordering asked for.
  EXPECT_EQ(p.session->getListMirror<Device>(15, true), first.get());
  // Asking by class alone leads to the same entry as asking for list 15, so both ways share one
  // mirror and one load.
  EXPECT_EQ(p.session->getMirror<Device>(), first.get());
  p.reports.clear();
  p.connect();
  // The implied disconnect's report is replaced by the connect's.
  platform::pumpUntilIdle();
  ASSERT_FALSE(p.reports.empty());
  EXPECT_EQ(p.reports.front(), (Report{1, "connecting"}));
  ASSERT_TRUE(p.runUntilState(2));
  EXPECT_EQ(p.reports, (std::vector<Report>{{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}}));
  ref_ptr<AMirror> second = p.session->getListMirror<Device>(15, false);
  EXPECT_NE(second.get(), first.get());
  // A mirror exists before its objects have arrived, so the count means something only once it is
  // fresh.
  ASSERT_TRUE(runUntil([&] { return second->isFresh(); }));
  EXPECT_EQ(second->count(), 20u);
}

// Disconnecting changes the state at once but delivers the report from the loop. The checks before
// and after pumpUntilIdle() tell the two moments apart; a caller may therefore disconnect without
// its handler running inside the call.
TEST(SessionTest, DisconnectReportsLaterAndNotAtAllWhenDisconnected) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  // The session has never been connected here, so this call has nothing to end and must stay
  // silent even after the loop has run.
  p.session->disconnect();
  platform::pumpUntilIdle();
  EXPECT_TRUE(p.reports.empty());
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  p.reports.clear();
  p.session->disconnect();
  EXPECT_TRUE(p.reports.empty());
  EXPECT_EQ(p.session->state(), SessionState::Disconnected);
  platform::pumpUntilIdle();
  EXPECT_EQ(p.reports, (std::vector<Report>{{0, "disconnected"}}));
}

// Counts the settings reads while stepping the simulated clock: 1 from the login, then 2, 3 and 4
// after each further 10000 ms. The last part shows that a changed run id in the settings ends the
// session.
TEST(SessionTest, KeepAliveEveryTenSecondsAndARunIdChangeEndsTheSession) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  auto settingsGets = [&] { return keepaliveRequests(p); };
  EXPECT_EQ(settingsGets(), 1);
  p.loop.advance(9999);
  // Gives a request that was sent too early the chance to reach the server, so that the unchanged
  // count at 9999 ms really shows that none was sent.
  platform::pumpUntilIdle();
  EXPECT_EQ(settingsGets(), 1);
  p.loop.advance(1);
  ASSERT_TRUE(runUntil([&] { return settingsGets() == 2; }));
  p.loop.advance(10000);
  ASSERT_TRUE(runUntil([&] { return settingsGets() == 3; }));
  // A settings notification with the same run id changes nothing; another run id ends it.
  ASSERT_TRUE(p.control(R"({"op": "settings", "status": "running"})"));
  p.loop.advance(10000);
  ASSERT_TRUE(runUntil([&] { return settingsGets() == 4; }));
  EXPECT_EQ(p.reports.back().state, 2);
  // The clock does not move after this, so the end of the session comes from the changed settings
  // and not from the next keep-alive.
  ASSERT_TRUE(p.control(R"({"op": "settings", "run_id": 2})"));
  ASSERT_TRUE(p.runUntilState(0));
  EXPECT_EQ(p.reports.back(), (Report{0, "server likely crashed"}));
}

// Two misses are followed by one answer, then by three misses in a row. Only the unbroken run may
// end the session, and only when the next keep-alive falls due: five misses in all are not enough
// by themselves.
TEST(SessionTest, ASilentServerFailsAfterThreeUnansweredKeepAlives) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  auto settingsGets = [&] { return keepaliveRequests(p); };
  // Moves on by one whole period and then waits until the server has recorded that many settings
  // reads. Calling it in sequence keeps the steps apart, as each request is seen before the clock
  // moves again.
  auto nextKeepalive = [&](int expectedGets) {
    p.loop.advance(Session::keepaliveMs);
    return runUntil([&] { return settingsGets() == expectedGets; });
  };
  // The login's last replies (the lists loading behind the configuration) may still be on
  // their way; any of them would count as the server speaking. Wait until the traffic has been
  // still for a while, so that only keep-alives are outstanding once the server falls silent.
  {
    size_t seen = 0;
    // Real time is used because the replies travel over a real socket, while the loop's clock
    // moves only through advance().
    auto stillSince = std::chrono::steady_clock::now();
    (void)runUntil([&] {
      // Adding both directions lets a single number show traffic either way. Any change restarts
      // the 300 ms, so a record arriving after 200 ms of quiet means waiting the full time again.
      size_t n = p.incoming().size() + p.outgoingCount();
      auto now = std::chrono::steady_clock::now();
      if (n != seen) {
        seen = n;
        stillSince = now;
      }
      return now - stillSince > std::chrono::milliseconds(300);
    });
  }
  ASSERT_TRUE(p.control(R"({"op": "faults", "silent": true})"));
  ASSERT_TRUE(nextKeepalive(2));
  ASSERT_TRUE(nextKeepalive(3));
  // The requests numbered 2 and 3 went unanswered; the login's own read, number 1, had its reply
  // and does not count.
  EXPECT_EQ(p.session->unansweredKeepalives(), 2u);
  // One answer, however late, clears the count.
  ASSERT_TRUE(p.control(R"({"op": "faults", "silent": false})"));
  ASSERT_TRUE(nextKeepalive(4));
  // The request being seen does not mean that its answer is back, so the reset to 0 has to be
  // waited for before the server is silenced again.
  ASSERT_TRUE(runUntil([&] { return p.session->unansweredKeepalives() == 0; }));
  ASSERT_TRUE(p.control(R"({"op": "faults", "silent": true})"));
  ASSERT_TRUE(nextKeepalive(5));
  ASSERT_TRUE(nextKeepalive(6));
  ASSERT_TRUE(nextKeepalive(7));
  EXPECT_EQ(p.session->unansweredKeepalives(), Session::keepaliveMisses);
  // The third miss alone does not end the session: the last keep-alive still gets its full period
  // for an answer, less this one millisecond.
  p.loop.advance(Session::keepaliveMs - 1);
  EXPECT_EQ(p.reports.back().state, 2);
  p.loop.advance(1);
  // The report is expected straight after the advance, without pumping, as the deadline itself
  // delivers it.
  EXPECT_EQ(p.reports,
            (std::vector<Report>{
                {1, "connecting"}, {1, "getting stuff"}, {2, "connected"}, {0, "server not responding"}}));
  EXPECT_EQ(p.session->messenger(), nullptr);
  EXPECT_EQ(p.session->mirrorCount(), 0u);
  // Still 7: when the limit is reached the session ends in place of sending an eighth request.
  EXPECT_EQ(settingsGets(), 7);
}

// A list's mirror is bound to the class of its objects. Asking with an unrelated class gives null
// and a log line instead of a mirror whose objects would be cast wrongly, and the mirror itself
// stays available to fitting lookups.
TEST(SessionTest, ALookupWithAnotherClassIsRefused) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  AMirror* devices = p.session->getListMirror<Device>(15, false);
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(p.session->getListMirror<Config>(15, false), nullptr);
  EXPECT_NE(log.text().find("lookup as Server Configuration refused"), std::string::npos);
  // A base class of the list's objects is fine.
  EXPECT_EQ(p.session->getListMirror<BaseObject>(15, false), devices);
}

// A type with a client class in the table: its list holds client objects whoever asks first,
// and requests for the registered class get the same mirror.
// Enters a client class for the test's life and leaves the table as it was.
template <class T>
class ScopedClientClass {
 public:
  // The earlier maker must be read before T is registered, and the initializer list guarantees
  // that, as it runs before the body. The id passed in must be the one T registers under, or the
  // destructor restores the wrong entry.
  explicit ScopedClientClass(uint32_t typeId) : typeId_(typeId), previous_(clientMirrorMaker(typeId)) {
    registerClientClass<T>();
  }
  // The table is shared by all tests in the process. Without a former maker the entry is removed,
  // so later tests see the type as unregistered.
  ~ScopedClientClass() {
    if (previous_)
      registerClientMirrorMaker(typeId_, previous_);
    else
      forgetClientMirrorMaker(typeId_);
  }

 private:
  uint32_t typeId_;
  // Empty when the type had no client class before; the destructor chooses between restoring and
  // forgetting by this.
  ClientMirrorMaker previous_;
};

TEST(SessionTest, AClientClassInTheTableIsMirroredWhoeverAsksFirst) {
  // Run alone, nothing has entered the types yet: a Service would have no interface.
  registerObjectTypes();
  ref_ptr<BaseObject> service = new Service;
  ASSERT_TRUE(service->getIface());
  // Entered before the session exists and, being declared ahead of the peer, withdrawn only after
  // it is gone, so each mirror of this login is made with the client class in place.
  ScopedClientClass<ClientService> clientClass(service->getIface()->typeId);
  EXPECT_TRUE(clientMirrorMaker(service->getIface()->typeId));
  ref_ptr<BaseObject> device = new Device;
  EXPECT_FALSE(clientMirrorMaker(device->getIface()->typeId));
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  CoutCapture log;
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  // The first request names the plain Service on purpose. If the mirror were built from the class
  // asked for, its objects would be plain ones and the later request for ClientService would be
  // refused.
  AMirror* plain = p.session->getMirror<Service>();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(p.session->getMirror<ClientService>(), plain);
  EXPECT_EQ(p.session->getListMirror<BaseObject>(service->getIface()->typeId, false), plain);
  ASSERT_TRUE(runUntil([&] { return plain->isFresh(); }));
  // Without at least one object the loop below would pass without checking anything.
  ASSERT_NE(plain->next(nullptr), nullptr);
  for (BaseObject* o = plain->next(nullptr); o; o = plain->next(o))
    EXPECT_TRUE(dynamic_cast<ClientService*>(o)) << o->getId();
  // Objects made through the mirror must have the client class too, not just those read from the
  // server.
  ref_ptr<BaseObject> made = plain->createObject();
  EXPECT_TRUE(dynamic_cast<ClientService*>(made.get()));
  EXPECT_EQ(log.text().find("refused"), std::string::npos) << log.text();
}

// A session that was never connected answers with null instead of queueing: the request is
// dropped, its handler never runs, even after the loop is idle, and no mirror or configuration is
// available.
TEST(SessionTest, RequestWithoutAConnectionSendsNothing) {
  testing_transport::LoopContext loop;
  CoutCapture log;
  ref_ptr<Session> s = new TestSession;
  ob::message m;
  bool called = false;
  EXPECT_EQ(s->request(m, [&](ob::message const&) { called = true; }).get(), nullptr);
  platform::pumpUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(s->getMirror<Device>(), nullptr);
  EXPECT_EQ(s->getConfig(), nullptr);
}

}  // namespace
