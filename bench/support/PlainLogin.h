// A plain session's login to the test server on loopback, as the client benchmarks start it:
// user "admin", password "secret".
#pragma once

#include "base/RefPtr.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "common/tests/PlainTestServer.h"
#include "message/tests/LoopWait.h"

namespace bench_support {

// Connects the session to the server on the port and runs the loop until the session is
// connected (true) or has given up.
inline bool connectPlain(Session* session, int port) {
  ref_ptr<ServerInfo> info = testing_session::plainTestServer(uint32_t(port));
  int state = 1;
  session->connect(*info, [&](int s) { state = s; });
  return testing_transport::runUntil([&] { return state != 1; }, 600) && state == 2;
}

}  // namespace bench_support
