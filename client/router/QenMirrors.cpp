// The router-system interface and neighbour mirrors.
#include "client/router/QenMirrors.h"

#include "client/router/QenRows.h"
#include "common/session/Session.h"
#include "common/types/QendrovaNeighbor.h"

// Joins the interface and neighbour row types to their table paths and leaves the start to
// startQenMirror. Without a session, or for the device id -1, both functions return null.
ob::ZorvMessenger* qenMessengerOf(Session* session) {
  return session ? session->messenger() : nullptr;
}

ref_ptr<AMirror> createQenInterfaceMirror(Session* session, uint32_t deviceId) {
  return startQenMirror<QenInterfaceRow>(session, qenTablePath(QenTable::Interfaces, deviceId));
}

ref_ptr<AMirror> createQenNeighborMirror(Session* session, uint32_t deviceId) {
  return startQenMirror<QendrovaNeighbor>(session, qenTablePath(QenTable::Neighbors, deviceId));
}
