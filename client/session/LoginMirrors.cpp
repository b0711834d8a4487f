// The login's lists (LoginMirrors.h).
#include "client/session/LoginMirrors.h"

#include "client/device/ClientDevice.h"
#include "client/files/ClientFile.h"
#include "client/map/ClientNetworkMap.h"
#include "client/views/ClientTool.h"
#include "common/session/Session.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/ClientService.h"
#include "common/types/SnmpProfile.h"

namespace {

// Hands the session's mirrors to a refresher so that they load together before the login goes on.
// The template looks up one type's mirror, and the function below calls it once per type. Nothing
// is loaded here: the mirrors are only queued until the caller starts the refresher.
template <class T>
void queueLoginMirror(Session* session, MirrorRefresher* refresher) {
  // A null mirror is left out, so a missing list does not stop the ones after it from being
  // queued.
  if (AMirror* mirror = session->getMirror<T>())
    refresher->add(mirror, EnumCallback());
}

}  // namespace

void queueLoginMirrors(Session* session, MirrorRefresher* refresher) {
  queueLoginMirror<SnmpProfile>(session, refresher);
  // The device list holds the client's devices, whose stored password stays write-only.
  queueLoginMirror<ClientDevice>(session, refresher);
  queueLoginMirror<DeviceType>(session, refresher);
  queueLoginMirror<ClientService>(session, refresher);
  queueLoginMirror<Probe>(session, refresher);
  queueLoginMirror<Network>(session, refresher);
  queueLoginMirror<ClientNetworkMap>(session, refresher);
  queueLoginMirror<Link>(session, refresher);
  queueLoginMirror<Note>(session, refresher);
  queueLoginMirror<ClientTool>(session, refresher);
  queueLoginMirror<Version>(session, refresher);
  queueLoginMirror<MibNode>(session, refresher);
  // GuiSession looks up the login panel's id in this mirror once loading is done.
  queueLoginMirror<Panel>(session, refresher);
  queueLoginMirror<ClientDiscoverInfo>(session, refresher);
  queueLoginMirror<MacMapping>(session, refresher);
  queueLoginMirror<ClientFile>(session, refresher);
}
