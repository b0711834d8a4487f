// The preferred server of the start-up.
#include "client/startup/StartState.h"

#include <cstring>

namespace {

ConnectRequest* preferred = nullptr;

}  // namespace

void setPreferredServer(ConnectRequest const& request) {
  clearPreferredServer();
  preferred = new ConnectRequest(request);
}

ConnectRequest const* preferredServer() {
  return preferred;
}

void clearPreferredServer() {
  if (!preferred)
    return;
  // The password does not outlive its use in memory that is handed back.
  std::memset(preferred->password.data(), 0, preferred->password.size());
  delete preferred;
  preferred = nullptr;
}
