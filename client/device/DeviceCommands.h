// The commands the device views send: the device commands on the device list (reprobe,
// acknowledge, reboot, reconnect), router-system upgrades to a version and the refresh of the MAC
// mappings. All go out without waiting for a reply; the answer shows in the mirrored objects.
#pragma once

#include <cstdint>

#include "common/mirror/AMirror.h"
#include "runtime/Vector.h"

class Session;

namespace device_command {
constexpr uint32_t reprobe = 3;
constexpr uint32_t ack = 4;
constexpr uint32_t unack = 5;
constexpr uint32_t reboot = 9;
constexpr uint32_t reconnect = 10;
// The upgrade, sent to the upgrade handler.
constexpr uint32_t upgrade = 8;
constexpr uint32_t refreshMacMappings = 30;
// The upgrade's fields: the version's name and the force flag.
constexpr uint32_t FIELD_UPGRADE_VERSION = 0x100405;
constexpr uint32_t FIELD_UPGRADE_FORCE = 0x100404;
}  // namespace device_command

// The command on the device list with the device's fields and the command flag set. The fields
// go without the stored password: a command never needs it.
void sendDeviceCommand(AMirror* devices, uint32_t command, BaseObject* device);
// The command for each id the mirror still holds, in the given order.
void sendDeviceCommand(AMirror* devices, uint32_t command, vector<uint32_t> const& ids);

// Asks the server to upgrade the device to the version of the session's version list; nothing
// when the version is not (or no longer) there.
void upgradeDevice(Session* session, uint32_t deviceId, uint32_t versionId, bool force);
// upgradeDevice for each id, from the last to the first.
void upgradeDevices(Session* session, vector<uint32_t> const& selected, uint32_t versionId, bool force);
// For each group of the session's group list, from the last to the first, upgradeDevice for every
// member in list order (a member listed twice twice); ids no group has, and members no device
// of the device list has, are skipped.
void upgradeGroups(Session* session, vector<uint32_t> const& selected, uint32_t versionId, bool force);
// Asks the server to refresh the MAC mappings of the list.
void refreshMacMappings(Session* session, uint32_t listId);
