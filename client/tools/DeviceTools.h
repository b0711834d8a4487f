// The device tool launcher and the small device functions the "Tools" menus and views share:
// which tools apply to a device, running one, the agent choices of tool windows, finding a device
// by address or MAC address and showing a device on its map. Free functions over a session, GUI
// thread only. Windows of tool kinds built elsewhere are reached through an opener table by kind
// that their code fills at start-up; the map window selects a device through a hook it installs.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "common/object/IEnum.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class IPanel;
class Session;

// The shell reaches these through its device services (client/object/DeviceServices.h), whose
// calls carry the same names; registerToolServices installs them there.
namespace tools {

// The kinds of the `type` field of a tool, in the order of the field's selection list.
enum ToolKind : uint32_t {
  toolPing = 0,
  toolTraceroute = 1,
  toolTulmar = 2,
  toolSnmpWalk = 3,
  toolExecute = 4,
  toolTerminal = 5,
  toolRemote = 6,
  toolTorch = 7,
  toolBandwidthTest = 8,
  toolScan = 9,
  toolSpectralScan = 10,
  toolKindCount = 11
};

// What a tool kind's window is opened with: the device, its first address (0 without one) and
// its SNMP profile (the server's default when the device has none).
struct ToolTarget {
  BaseObject* device;
  uint32_t address;
  uint32_t snmpProfileId;
};
using ToolOpener = function<void(Session* session, ToolTarget const& target)>;
// Installs the opener of a kind (snmpwalk, terminal, remote, torch, bandwidth test, spectral
// scan) and answers the one before; an empty opener empties the slot. Kinds >= toolKindCount are
// ignored.
ToolOpener setToolOpener(uint32_t kind, ToolOpener opener);

// Selects a map element in the map's panel window once the map is loaded; installed by the map
// window. Until then showOnMap opens the map and logs that it cannot select the element.
using MapElementShower = function<void(Session* session, IPanel* mapWindow, uint32_t elementId)>;
MapElementShower setMapElementShower(MapElementShower shower);

// Runs the tool (an id of the session's tool list) on the device. An unknown id does nothing.
void runTool(Session* session, BaseObject* device, uint32_t toolId);
// The session's tools that apply to the device (deviceID -1, the device's id or its type's id),
// followed live; with a null device only those for every device.
ref_ptr<IEnum> getDeviceTools(Session* session, BaseObject* device);
// Opens the map that shows the device and selects the device's element on it.
void showOnMap(Session* session, uint32_t deviceId);
// The router-system devices (with onlyAgents those that may act as agent), followed live, with
// "server" (id 0) first and, with withDefault, "default" (id -1) before it.
ref_ptr<IEnum> createAgentChoices(Session* session, bool onlyAgents, bool withDefault);
// The first device of the session's list holding the address: the mirrored device when it is its
// first address, else a detached copy whose only address is this one; null when none holds it.
ref_ptr<BaseObject> findDeviceByAddress(Session* session, uint32_t address);
// findDeviceByAddress, else a new unsaved device whose only address is this one.
ref_ptr<BaseObject> findOrMakeDevice(Session* session, uint32_t address);
// The device of the first MAC mapping with these 6 bytes whose address resolves; null otherwise
// (also for a MAC that is not 6 bytes long).
ref_ptr<BaseObject> findDeviceByMac(Session* session, vector<uint8_t> const& mac);

// Installs these functions as the shell's device services (findDeviceByAddress, findOrMakeDevice,
// getDeviceTools, runTool, showOnMap) and the tool windows of this library (ping, traceroute,
// scan, snmpwalk) in the opener table.
void registerToolServices();

}  // namespace tools
