// A session against the simulated monitoring server on loopback: the server on ephemeral ports
// with a traffic log, a session whose state reports are recorded, and a loop that runs until a
// condition holds.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/session/Session.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "message/tests/TransportFakes.h"

namespace testing_session {

struct Report {
  int state;
  std::string text;
  bool operator==(Report const& o) const { return state == o.state && text == o.text; }
};

inline std::ostream& operator<<(std::ostream& os, Report const& r) {
  return os << "{" << r.state << ", \"" << r.text << "\"}";
}

// The session as tests make it (derived sessions are what the program uses).
class TestSession : public Session {};

inline std::string trafficPath() {
  static int n = 0;
  return std::string("/tmp/zorv-session-traffic-") + std::to_string(getpid()) + "-" + std::to_string(++n) +
         ".log";
}

class SessionPeer {
 public:
  explicit SessionPeer(std::vector<std::string> options = {}, bool tls = false)
      : traffic_(trafficPath()), peer_(withLog(std::move(options), tls, traffic_)) {
    session = new TestSession;
    info = new ServerInfo;
    info->mode = tls ? ServerInfo::modeTls : ServerInfo::modePlain;
    info->address = "127.0.0.1";
    info->port = peer_.port();
    info->userName = "admin";
    info->password = "secret";
  }
  ~SessionPeer() {
    session = nullptr;
    ::unlink(traffic_.c_str());
  }

  bool ready() const { return peer_.ready(); }
  void connect() {
    session->connect(*info, [this](int state) { reports.push_back({state, session->stateText().c_str()}); });
  }
  // Runs the loop until the session reported this state (or the bound passed).
  bool runUntilState(int state) {
    return testing_transport::runUntil([&] {
      for (auto const& r : reports) {
        if (r.state == state)
          return true;
      }
      return false;
    });
  }
  // The control channel: true when the server answered ok.
  bool control(std::string const& request) {
    std::string answer = peer_.control(request);
    return answer.find("\"ok\": true") != std::string::npos;
  }
  std::string controlAnswer(std::string const& request) { return peer_.control(request); }
  // Runs the client's loop until the server logged a record from it containing the text.
  bool runUntilServerSaw(std::string const& text) {
    return testing_transport::runUntil([&] {
      for (auto const& line : incoming()) {
        if (line.find(text) != std::string::npos)
          return true;
      }
      return false;
    });
  }
  // Runs the loop until a request through the session is answered, so every reply the server
  // sent before it has been handled.
  bool settle() {
    ob::message m;
    m.setPath2(ob::SYS_TO, 24, 2);
    m.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
    bool answered = false;
    ref_ptr<IBase> h = session->request(m, [&answered](ob::message const&) { answered = true; });
    return testing_transport::runUntil([&] { return answered; });
  }
  // Runs the client's loop until the server's log holds a line (record or event) with the text.
  bool runUntilServerLogged(std::string const& text) {
    return testing_transport::runUntil([&] {
      std::ifstream in(traffic_);
      std::string line;
      while (std::getline(in, line)) {
        if (line.find(text) != std::string::npos)
          return true;
      }
      return false;
    });
  }
  // The texts of the records that came in, in order.
  std::vector<std::string> incoming() {
    std::vector<std::string> out;
    std::ifstream in(traffic_);
    std::string line;
    while (std::getline(in, line)) {
      // "<seq> <conn> <direction> <text>"
      size_t a = line.find(' ');
      size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
      if (c == std::string::npos || line.compare(b + 1, c - b - 1, "in") != 0)
        continue;
      out.push_back(line.substr(c + 1));
    }
    return out;
  }
  // How many records the server has sent so far.
  size_t outgoingCount() {
    size_t n = 0;
    std::ifstream in(traffic_);
    std::string line;
    while (std::getline(in, line)) {
      size_t a = line.find(' ');
      size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b != std::string::npos && line.compare(b + 1, 4, "out ") == 0)
        ++n;
    }
    return n;
  }
  uint16_t port() const { return peer_.port(); }
  // The server's traffic log: every record both ways and its events, one a line.
  std::string const& trafficFile() const { return traffic_; }

  testing_transport::LoopContext loop;
  // The session's own lines ("new", "destr") stay out of the test's output.
  testing_transport::CoutCapture quiet;
  ref_ptr<TestSession> session;
  ref_ptr<ServerInfo> info;
  std::vector<Report> reports;

 private:
  static std::vector<std::string> withLog(std::vector<std::string> options, bool tls,
                                          std::string const& path) {
    options.push_back("--password");
    options.push_back("secret");
    options.push_back("--traffic-log");
    options.push_back(path);
    if (tls)
      options.push_back("--tls");
    return options;
  }

  std::string traffic_;
  testing_transport::TestPeer peer_;
};

}  // namespace testing_session
