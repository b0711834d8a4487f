// The device rows filter, the table poll request and the interface name enumerations.
#include "client/views/SnmpInterfaces.h"

#include "common/filter/FilteredEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/enum/OtherIdEnum.h"
#include "message/Ids.h"

namespace {

// Narrows the polled interface rows to one device, or to one agent and address, and asks the
// server to poll a table. The filter and the request both find the device by id in the session's
// device table and use its first address; an unknown device gives no match and no request. The two
// name functions hand their rows to getOtherIdEnum, which keys the names by interface index.
constexpr uint32_t pollTableCommand = 30;
constexpr uint32_t FIELD_POLL_AGENT = 0x1003FC;
constexpr uint32_t FIELD_POLL_ADDRESS = 0x1003FD;
constexpr uint32_t FIELD_POLL_PROFILE = 0x10040D;

Device* deviceOf(Session* session, uint32_t id) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  return devices ? dynamic_cast<Device*>(devices->find(id)) : nullptr;
}

}  // namespace

bool DeviceRowsFilter::matches(BaseObject const* object) {
  auto const* row = dynamic_cast<SnmpObject const*>(object);
  // Looked up at each call, so a change of the device's agent or address counts from the next
  // match on.
  Device* device = deviceOf(session_, deviceId_);
  if (!row || !device || device->addresses.empty())
    return false;
  uint32_t agent = device->agentID;
  if (agent == BaseObject::noId) {
    Config* config = session_->getConfig();
    agent = config ? config->agentID : 0;
  }
  return row->agentID == agent && row->addr == device->addresses[0];
}

void requestSnmpTable(Session* session, AMirror* table, uint32_t deviceId) {
  Device* device = deviceOf(session, deviceId);
  // path()[1] goes into the message below, so a shorter path ends here, before anything is sent.
  if (!device || device->addresses.empty() || !table || table->path().size() < 2)
    return;
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, pollTableCommand);
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, table->path()[1]});
  msg.set<ob::U32>(FIELD_POLL_AGENT, device->agentID);
  msg.set<ob::U32>(FIELD_POLL_ADDRESS, device->addresses[0]);
  msg.set<ob::U32>(FIELD_POLL_PROFILE, device->snmpProfileID);
  (void)session->request(msg, Session::ReplyCallback());
}

ref_ptr<IEnum> getSnmpInterfaceNames(Session* session, uint32_t agent, uint32_t address) {
  AMirror* interfaces = session ? session->getMirror<SnmpInterface>() : nullptr;
  if (!interfaces)
    return nullptr;
  ref_ptr<IObjectFilter> both = filterAnd(filterEquals(memberAccess<&SnmpObject::agentID>(), agent),
                                          filterEquals(memberAccess<&SnmpObject::addr>(), address));
  ref_ptr<IEnum> rows = filterEnum(interfaces, both);
  return ref_ptr<IEnum>(
      getOtherIdEnum(rows, memberAccess<&SnmpInterface::ifIndex>(), &BaseObject::nameMember));
}

ref_ptr<IEnum> getDeviceSnmpInterfaces(Session* session, uint32_t deviceId) {
  AMirror* interfaces = session ? session->getMirror<SnmpInterface>() : nullptr;
  if (!interfaces)
    return nullptr;
  // For noId the whole table is used and no poll is asked for.
  ref_ptr<IEnum> rows = interfaces;
  if (deviceId != BaseObject::noId) {
    // The request is sent without a reply callback, and the rows are taken from the mirror without
    // waiting for the poll's result.
    requestSnmpTable(session, interfaces, deviceId);
    ref_ptr<IObjectFilter> filter = new DeviceRowsFilter(session, deviceId);
    rows = filterEnum(interfaces, filter);
  }
  return ref_ptr<IEnum>(
      getOtherIdEnum(rows, memberAccess<&SnmpInterface::ifIndex>(), &BaseObject::nameMember));
}
