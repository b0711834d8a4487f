// The network map window's item menu: the entries' ids, the ranges the tool and version entries
// take, the device upgrade it asks for (installed by the device views, which this layer does not
// include) and the trace line a sampler may follow of the menu, the tooltip and the find bar.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "runtime/String.h"

class MapElementDrawable;
class Session;

namespace map_menu {
// Entry ids. 0 is what a dismissed menu reports, so no entry takes it.
inline constexpr unsigned addDevice = 1;
inline constexpr unsigned addNetwork = 2;
inline constexpr unsigned addSubmap = 3;
inline constexpr unsigned addStatic = 4;
inline constexpr unsigned addLink = 5;
inline constexpr unsigned addDependency = 6;
inline constexpr unsigned settings = 10;
inline constexpr unsigned appearance = 11;
inline constexpr unsigned tools = 12;
inline constexpr unsigned reprobe = 13;
inline constexpr unsigned ack = 14;
inline constexpr unsigned unack = 15;
inline constexpr unsigned upgrade = 16;
inline constexpr unsigned forceUpgrade = 17;
inline constexpr unsigned openSeparately = 18;
inline constexpr unsigned notes = 19;
inline constexpr unsigned remove = 20;
inline constexpr unsigned selectAdjacent = 21;
inline constexpr unsigned torch = 22;
// The submenus' entries are numbered from these by position: a tool or version id is a server
// object id of 32 bits, which no range of the menu could hold beside the fixed entries (and an
// id of 0 would read as a dismissal).
inline constexpr unsigned toolBase = 0x10000;
inline constexpr unsigned versionBase = 0x20000;
inline constexpr unsigned forceBase = 0x30000;
inline constexpr unsigned rangeSize = 0x10000;
// The "Tools" button's menu: "Layout", and "Export" with the image formats from exportBase + 1.
inline constexpr unsigned layout = 515;
inline constexpr unsigned exportBase = 0x100;
}  // namespace map_menu

// Asks the server to upgrade the device to the version (force: even when it runs it already);
// the device views install their upgradeDevice here.
using DeviceUpgrader = function<void(Session* session, uint32_t deviceId, uint32_t versionId, bool force)>;
// Installs the upgrade request and answers the one before; until one is installed, an upgrade
// entry logs a line and sends nothing.
DeviceUpgrader setDeviceUpgrader(DeviceUpgrader upgrader);
void requestDeviceUpgrade(Session* session, uint32_t deviceId, uint32_t versionId, bool force);

// A follower of the map windows' menus, tooltips and searches ("menu A|B", "tooltip text chart",
// "find 2"); null forgets it.
using MapActionTrace = void (*)(string const& line);
void setMapActionTrace(MapActionTrace trace);
void mapActionTrace(string const& line);

// The text a drawable shows in its tooltip before the server's and that the find bar searches:
// "<child> depends on <parent>" for a dependency (by the devices' names), empty for the rest.
string mapTooltipText(Session* session, MapElementDrawable* d);
