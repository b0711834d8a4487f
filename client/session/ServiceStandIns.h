// Stand-ins for what the object views library (the views, dialogs, wizards and tools of the
// client) provides to the session: the MIB helper. It keeps only what its owner needs; the object views' own
// classes and registrations replace them, and this file goes.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "runtime/Map.h"
#include "runtime/String.h"

// Stand-in until the object views' MibHelper: keeps the session and its "Mib Node" mirror and an
// empty map, and builds no descriptors.
class MibHelper final : public RefCounted {
 public:
  explicit MibHelper(Session* session);

  AMirror* mibNodes() const { return mibNodes_; }

 private:
  ~MibHelper() override = default;

  ref_ptr<Session> session_;
  ref_ptr<AMirror> mibNodes_;
  map<string, ref_ptr<IBase>> descriptors_;
};
