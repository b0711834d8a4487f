// A session logged in to the test server for the SNMP and name tests, with helpers to wait for
// its SNMP profiles and to count the requests the server saw.
#pragma once

#include <string>
#include <vector>

#include "SessionPeer.h"
#include "TextValues.h"
#include "common/types/Device.h"

namespace testing_snmp {

using testing_session::SessionPeer;
using testing_transport::runUntil;

using testing_text::ip;
using testing_text::str;

// Sets the server up (control requests, each must succeed), logs in and waits until the
// session's profiles and devices are read.
inline bool loginWith(SessionPeer& p, std::vector<std::string> const& setup) {
  if (!p.ready())
    return false;
  for (auto const& request : setup) {
    if (!p.control(request))
      return false;
  }
  p.connect();
  if (!p.runUntilState(2))
    return false;
  SessionSnmpContext* context = p.session->snmpContext();
  AMirror* devices = p.session->getMirror<Device>();
  return context && context->profiles && devices &&
         runUntil([&] { return context->profiles->isFresh() && devices->isFresh(); });
}

// The requests the server saw that contain every one of the texts.
inline int countSeen(SessionPeer& p, std::vector<std::string> const& texts) {
  return testing_text::countContaining(p.incoming(), texts);
}

}  // namespace testing_snmp
