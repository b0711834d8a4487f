// The device commands and upgrades.
#include "client/device/DeviceCommands.h"

#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "message/Ids.h"
#include "message/Message.h"

namespace {

constexpr uint32_t upgradeHandler = 15;
constexpr uint32_t listsPath = 103;

}  // namespace

// The password is blanked in a copy made by the same mirror, so the object the lists show keeps
// its fields.
void sendDeviceCommand(AMirror* devices, uint32_t command, BaseObject* device) {
  if (!devices || !device)
    return;
  ref_ptr<BaseObject> copy = devices->createObject();
  devices->copyObject(copy, device);
  if (auto* d = dynamic_cast<DeviceFields*>(copy.get()))
    d->pwd = string();
  (void)devices->sendCommand(command, AMirror::ReplyCallback(), copy, true);
}

// Each id is looked up just before its command goes out; an id the mirror has lost is passed over
// and the rest still go.
void sendDeviceCommand(AMirror* devices, uint32_t command, vector<uint32_t> const& ids) {
  if (!devices)
    return;
  for (uint32_t id : ids) {
    if (BaseObject* device = devices->find(id))
      sendDeviceCommand(devices, command, device);
  }
}

// The id serves only to find the version in the session's list; the request carries the version's
// name, so an unknown id leaves nothing to send.
void upgradeDevice(Session* session, uint32_t deviceId, uint32_t versionId, bool force) {
  AMirror* versions = session ? session->getMirror<Version>() : nullptr;
  BaseObject* version = versions ? versions->find(versionId) : nullptr;
  if (!version)
    return;
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, device_command::upgrade);
  // Addressed to the upgrade handler below the lists path, not to the device list that
  // sendDeviceCommand uses; the device is therefore named by STD_ID in the message.
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{listsPath, upgradeHandler});
  msg.set<ob::U32>(ob::STD_ID, deviceId);
  msg.set<ob::String>(device_command::FIELD_UPGRADE_VERSION, version->name());
  msg.set<ob::Bool>(device_command::FIELD_UPGRADE_FORCE, force);
  (void)session->request(msg, Session::ReplyCallback());
}

void upgradeDevices(Session* session, vector<uint32_t> const& selected, uint32_t versionId, bool force) {
  // The test comes before the decrement, so the unsigned index never wraps: three ids are visited
  // as 2, 1, 0, and an empty list makes no pass.
  for (size_t i = selected.size(); i-- > 0;)
    upgradeDevice(session, selected[i], versionId, force);
}

void upgradeGroups(Session* session, vector<uint32_t> const& selected, uint32_t versionId, bool force) {
  AMirror* groups = session ? session->getMirror<DeviceGroup>() : nullptr;
  if (!groups)
    return;
  // Requests are not merged across groups: with group A holding 5 and 7, group B holding 7, and A
  // selected before B, the requests go out for 7, 5, 7.
  for (size_t i = selected.size(); i-- > 0;) {
    auto* group = dynamic_cast<DeviceGroup*>(groups->find(selected[i]));
    if (!group)
      continue;
    // A copy: an upgrade request cannot change the list, but a reply handler run in between could.
    vector<uint32_t> members = group->deviceIDs;
    AMirror* devices = session->getMirror<Device>();
    for (uint32_t id : members) {
      // A member the device list no longer holds is not asked for.
      if (devices && devices->find(id))
        upgradeDevice(session, id, versionId, force);
    }
  }
}

// The caller gives the list's number within the lists path; MacMappingListView takes it from its
// mirror's path.
void refreshMacMappings(Session* session, uint32_t listId) {
  if (!session)
    return;
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, device_command::refreshMacMappings);
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{listsPath, listId});
  (void)session->request(msg, Session::ReplyCallback());
}
