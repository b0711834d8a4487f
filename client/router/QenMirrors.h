// The mirrors of a router-system device's own tables: the lists' own, and those other views choose
// from: its interfaces (the link dialog, the traffic monitor, the spectral scan) and its
// neighbours (the terminal connection dialog). Each is a new mirror, not kept by the session: its
// owner starts and drops it with the view that needs it.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/router/QenPaths.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/Mirror.h"
#include "common/object/ObjectInterface.h"

class Session;

// A mirror of rows of class T started on the path (not ordered, every row); null without a
// session or with an empty path.
template <class T>
[[nodiscard]] ref_ptr<AMirror> startQenMirror(Session* session, vector<uint32_t> const& path);

// A mirror of "Qendrova Interface" started on [103, 78, device, 20, 0]; null without a session.
[[nodiscard]] ref_ptr<AMirror> createQenInterfaceMirror(Session* session, uint32_t deviceId);
// A mirror of "Qendrova Neighbor" started on [103, 78, device, 20, 62]; null without a session.
[[nodiscard]] ref_ptr<AMirror> createQenNeighborMirror(Session* session, uint32_t deviceId);

// The session's messenger, kept out of line so that this header needs no session.
ob::ZorvMessenger* qenMessengerOf(Session* session);

template <class T>
ref_ptr<AMirror> startQenMirror(Session* session, vector<uint32_t> const& path) {
  if (!session || path.empty())
    return nullptr;
  ref_ptr<Mirror<T>> mirror = new Mirror<T>;
  mirror->setMessenger(qenMessengerOf(session));
  ref_ptr<BaseObject> probe = new T;
  string typeName = probe->getIface() ? probe->getIface()->typeName : string();
  mirror->setName(typeName);
  mirror->type = typeName;
  mirror->start(path, false, BaseObject::noId);
  return ref_ptr<AMirror>(mirror.get());
}
