// The entry of a plain login to a test server on this machine, as the tests and benchmarks make
// it: user "admin" with the test servers' password "secret".
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/session/ServerInfo.h"

namespace testing_session {

inline ref_ptr<ServerInfo> plainTestServer(uint32_t port) {
  ref_ptr<ServerInfo> info = new ServerInfo;
  info->mode = ServerInfo::modePlain;
  info->address = "127.0.0.1";
  info->port = port;
  info->userName = "admin";
  info->password = "secret";
  return info;
}

}  // namespace testing_session
