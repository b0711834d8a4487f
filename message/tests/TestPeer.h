// The simulated monitoring server (tools/testpeer) run by a test on ephemeral loopback ports,
// with a blocking client for its JSON control channel.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testing_transport {

inline std::string systemPython() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

class TestPeer {
 public:
  // Waits up to boundSeconds for the server to listen (a large store takes a while to load).
  explicit TestPeer(std::vector<std::string> const& options = {}, int boundSeconds = 60) {
    std::vector<std::string> argv = {
        systemPython(),   "-B", std::string(ZORV_SOURCE_DIR) + "/tools/testpeer", "--port", "0",
        "--control-port", "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(argv);
    std::string line = process_->lineWith("testpeer: listening on", boundSeconds);
    unsigned port = 0, control = 0;
    // "listening on <address>:<port>": any loopback address the options chose.
    size_t on = line.find("listening on ");
    size_t colon = on == std::string::npos ? on : line.find(':', on + 13);
    size_t at = line.find("control on port ");
    if (colon == std::string::npos || at == std::string::npos)
      return;
    std::sscanf(line.c_str() + colon + 1, "%u", &port);
    std::sscanf(line.c_str() + at + 16, "%u", &control);
    port_ = uint16_t(port);
    controlPort_ = uint16_t(control);
  }
  ~TestPeer() {
    if (control_ >= 0)
      ::close(control_);
  }

  bool ready() const { return port_ != 0 && controlPort_ != 0; }
  uint16_t port() const { return port_; }

  // Sends one JSON request on the control channel and answers its answer line ("" on failure).
  std::string control(std::string const& request) {
    if (control_ < 0 && !openControl())
      return std::string();
    std::string line = request + "\n";
    if (::send(control_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
      return std::string();
    std::string answer;
    char c;
    while (::recv(control_, &c, 1, 0) == 1 && c != '\n')
      answer += c;
    return answer;
  }

 private:
  bool openControl() {
    control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only a guard against a hang: answers come at once.
    timeval bound{60, 0};
    setsockopt(control_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(controlPort_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(control_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }

  std::unique_ptr<ChildProcess> process_;
  uint16_t port_ = 0;
  uint16_t controlPort_ = 0;
  int control_ = -1;
};

}  // namespace testing_transport
