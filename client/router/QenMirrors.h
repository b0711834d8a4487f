// The mirrors of a router-system device's own tables that other views choose from: its
// interfaces (the link dialog, the traffic monitor, the spectral scan) and its neighbours (the
// terminal connection dialog). Each is a new mirror, not kept by the session: its owner starts and
// drops it with the view that needs it.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"

class Session;

// A mirror of "Qendrova Interface" started on [103, 78, device, 20, 0]; null without a session.
[[nodiscard]] ref_ptr<AMirror> createQenInterfaceMirror(Session* session, uint32_t deviceId);
// A mirror of "Qendrova Neighbor" started on [103, 78, device, 20, 62]; null without a session.
[[nodiscard]] ref_ptr<AMirror> createQenNeighborMirror(Session* session, uint32_t deviceId);
