// The pages' login to the server of --server.
#include "SamplerServer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Page.h"
#include "client/session/LoginMirrors.h"
#include "common/session/ServerInfo.h"
#include "common/session/Session.h"
#include "message/tests/LoopWait.h"

namespace sampler {

namespace {

std::string environmentOr(char const* name, char const* fallback) {
  char const* value = std::getenv(name);
  return value ? value : fallback;
}

}  // namespace

bool pageServerInfo(char const* page, ServerInfo& info, bool forcePlain) {
  std::string server = pageOption("--server");
  size_t colon = server.rfind(':');
  if (colon == std::string::npos) {
    std::fprintf(stderr, "guisampler: the %s page needs --server ADDR:PORT\n", page);
    return false;
  }
  bool plain = forcePlain || environmentOr("ZORV_MODE", "tls") == "plain";
  info.mode = plain ? ServerInfo::modePlain : ServerInfo::modeTls;
  info.address = server.substr(0, colon).c_str();
  info.port = uint32_t(std::strtoul(server.c_str() + colon + 1, nullptr, 10));
  info.userName = environmentOr("ZORV_USER", "admin").c_str();
  info.password = environmentOr("ZORV_PASSWORD", "").c_str();
  return true;
}

bool loginSession(Session* session, ServerInfo const& info) {
  // The session reports every later state too, so the state it reached outlives this call.
  auto reached = std::make_shared<int>(-1);
  session->connect(info, [reached](int s) {
    if (s != int(SessionState::Connecting))
      *reached = s;
  });
  if (!testing_transport::runUntil([&] { return *reached >= 0; }, 60) ||
      *reached != int(SessionState::Connected)) {
    std::fprintf(stderr, "guisampler: not connected: %s\n", session->stateText().c_str());
    return false;
  }
  // The rest of zorv's login: the same lists, in the same order, with the same classes, so that
  // a page shows what zorv shows.
  ref_ptr<MirrorRefresher> lists = new MirrorRefresher;
  queueLoginMirrors(session, lists);
  auto loaded = std::make_shared<bool>(false);
  lists->start([loaded] { *loaded = true; });
  if (!testing_transport::runUntil([&] { return *loaded; }, 60)) {
    std::fprintf(stderr, "guisampler: the login's lists did not load\n");
    return false;
  }
  return true;
}

}  // namespace sampler
