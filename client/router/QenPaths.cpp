// The relayed router-system table paths.
#include "client/router/QenPaths.h"

#include "common/object/BaseObject.h"

namespace {

// Builds a table's path from the relay service, the scope, the device if there is one and the
// table's tail, and reads the device back from such a path.
constexpr uint32_t relayService = 103;
constexpr uint32_t oneDevice = 78;
constexpr uint32_t everyDevice = 79;

struct TableTail {
  QenTable table;
  uint32_t parts[2];
  uint32_t count;
};

constexpr TableTail tails[] = {
    {QenTable::Files, {72, 0}, 1},      {QenTable::Packages, {24, 23}, 2},
    {QenTable::Interfaces, {20, 0}, 2}, {QenTable::Ips, {20, 1}, 2},
    {QenTable::Arps, {20, 8}, 2},       {QenTable::SimpleQueues, {20, 9}, 2},
    {QenTable::Neighbors, {20, 62}, 2}, {QenTable::DhcpLeases, {23, 1}, 2},
    {QenTable::Routes, {44, 1}, 2},     {QenTable::Registrations, {88, 1}, 2},
};

}  // namespace

vector<uint32_t> qenTablePath(QenTable table, uint32_t deviceId) {
  vector<uint32_t> path;
  bool all = deviceId == BaseObject::noId;
  if (all && table != QenTable::SimpleQueues && table != QenTable::Registrations)
    return path;
  for (TableTail const& t : tails) {
    if (t.table != table)
      continue;
    path.push_back(relayService);
    path.push_back(all ? everyDevice : oneDevice);
    if (!all)
      path.push_back(deviceId);
    // Copies count parts and no more: Files stops after 72, while Interfaces sends its 0 too, so
    // device 7 gives [103, 78, 7, 20, 0].
    for (uint32_t i = 0; i < t.count; ++i)
      path.push_back(t.parts[i]);
  }
  return path;
}

uint32_t qenPathDevice(vector<uint32_t> const& path) {
  // The size is tested first, so the indexing stays in range.
  if (path.size() < 3 || path[0] != relayService || path[1] != oneDevice)
    return BaseObject::noId;
  return path[2];
}
