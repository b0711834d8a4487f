// Records as the server hands them to a mirror, for tests that feed mirrors directly: an
// object's removal, and a page or notification carrying a list of object records.
#pragma once

#include <cstdint>
#include <vector>

#include "common/object/BaseObject.h"
#include "message/Message.h"

namespace mirror_records {

inline ob::bytes dead(uint32_t id) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  m.set<ob::U32>(ob::STD_DEAD, 1);
  return m.flatten();
}

// A page of a read (with its cursor when there is one to follow) or, with `notification`, a
// change notification.
inline ob::message objects(std::vector<ob::bytes> const& records, bool notification = false,
                           uint32_t cursor = BaseObject::noId) {
  ob::message m;
  vector<ob::bytes> v;
  for (auto const& r : records)
    v.push_back(r);
  m.set<ob::MessageArray>(ob::STD_OBJS, v);
  if (cursor != BaseObject::noId)
    m.set<ob::U32>(ob::STD_GETALLID, cursor);
  if (notification)
    m.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
  return m;
}

}  // namespace mirror_records
