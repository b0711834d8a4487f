// The login of the pages that show a server's objects: --server ADDR:PORT, over TLS unless
// ZORV_MODE is "plain", as ZORV_USER (admin) with ZORV_PASSWORD.
#pragma once

#include <string>

class ServerInfo;
class Session;

namespace sampler {

// The server info of the --server option and the credentials; false, with a line on stderr naming
// the page, when the option is no ADDR:PORT. `forcePlain` ignores ZORV_MODE.
bool pageServerInfo(char const* page, ServerInfo& info, bool forcePlain = false);
// Logs the session in and loads the lists zorv's login loads (queueLoginMirrors), waiting up to
// 60 seconds each; false, with the reason on stderr, when it did not get connected.
bool loginSession(Session* session, ServerInfo const& info);

}  // namespace sampler
