// The router-system interface and neighbour mirrors.
#include "client/router/QenMirrors.h"

#include "common/mirror/Mirror.h"
#include "common/session/Session.h"
#include "common/types/QendrovaInterface.h"
#include "common/types/QendrovaNeighbor.h"

namespace {

constexpr uint32_t relayedDevice = 78;

template <class T>
ref_ptr<AMirror> startDeviceMirror(Session* session, uint32_t deviceId, vector<uint32_t> const& table) {
  if (!session)
    return nullptr;
  ref_ptr<Mirror<T>> mirror = new Mirror<T>;
  mirror->setMessenger(session->messenger());
  ref_ptr<BaseObject> probe = new T;
  string typeName = probe->getIface() ? probe->getIface()->typeName : string();
  mirror->setName(typeName);
  mirror->type = typeName;
  vector<uint32_t> path{103, relayedDevice, deviceId};
  for (uint32_t part : table)
    path.push_back(part);
  mirror->start(path, false, BaseObject::noId);
  return ref_ptr<AMirror>(mirror.get());
}

}  // namespace

ref_ptr<AMirror> createQenInterfaceMirror(Session* session, uint32_t deviceId) {
  return startDeviceMirror<QendrovaInterface>(session, deviceId, vector<uint32_t>{20, 0});
}

ref_ptr<AMirror> createQenNeighborMirror(Session* session, uint32_t deviceId) {
  return startDeviceMirror<QendrovaNeighbor>(session, deviceId, vector<uint32_t>{20, 62});
}
