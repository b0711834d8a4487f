// The paths through which the server relays a router-system device's tables: [103, 78, device,
// ...] for one device, [103, 79, ...] for the two tables it also gathers over every device.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

enum class QenTable : uint32_t {
  Files,
  Packages,
  Interfaces,
  Ips,
  Arps,
  SimpleQueues,
  Neighbors,
  DhcpLeases,
  Routes,
  Registrations,
};

// The table's path for the device; the device id -1 (BaseObject::noId) names every device, which
// only the simple queues and the wireless registrations have: the other tables get an empty path.
[[nodiscard]] vector<uint32_t> qenTablePath(QenTable table, uint32_t deviceId);

// The device a one-device path names, or -1 (a path for every device, or no relayed path).
[[nodiscard]] uint32_t qenPathDevice(vector<uint32_t> const& path);
