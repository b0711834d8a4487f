// What the SNMP queries of one session go through: the session's messenger and the mirror of
// its SNMP profiles (null when the server has no such list).
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "message/ZorvMessenger.h"

class SessionSnmpContext final : public RefCounted {
 public:
  SessionSnmpContext(ob::ZorvMessenger* messenger, AMirror* profiles)
      : messenger(messenger), profiles(profiles) {}

  ref_ptr<ob::ZorvMessenger> messenger;
  ref_ptr<AMirror> profiles;

 private:
  ~SessionSnmpContext() override = default;
};
