// runTool and its opener table, the tools of a device, the agent choices, the device lookups by
// address and MAC address, and showOnMap through the map window's hook.
#include "client/tools/DeviceTools.h"

#include <utility>

#include "base/Debug.h"
#include "base/RefCountedAs.h"
#include "base/Text.h"
#include "client/object/DeviceServices.h"
#include "client/panel/PanelWindow.h"
#include "client/snmpwalk/SnmpWalkWindow.h"
#include "client/tools/ExecuteTool.h"
#include "client/tools/PingWindow.h"
#include "client/tools/ScanWindow.h"
#include "client/tools/TerminalOpeners.h"
#include "client/tools/TracerouteWindow.h"
#include "client/views/ClientTool.h"
#include "common/app/AppContext.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"

namespace tools {

namespace {

// The table is made on first use and never freed, so openers can be installed during static
// initialisation whatever the order of the source files. The index is not checked here: callers
// must make sure that kind is below toolKindCount.
ToolOpener& openerSlot(uint32_t kind) {
  static ToolOpener* openers = new ToolOpener[toolKindCount];
  return openers[kind];
}

// Holds an empty function until a shower is installed; showOnMap tests for that before calling it.
MapElementShower& mapElementShower() {
  static MapElementShower* shower = new MapElementShower;
  return *shower;
}

// Indexed by ToolKind, so the order must follow the enum: entry 8 is "bandwidth test". A kind
// added to the enum without a name here would leave a null pointer that openByTable appends to its
// log text.
char const* const toolKindNames[toolKindCount] = {
    "ping",   "traceroute", "tulmar",         "snmpwalk", "execute",       "terminal",
    "remote", "torch",      "bandwidth test", "scan",     "spectral scan",
};

// runTool asks this before it opens anything. A kind not listed here runs on a device of any
// system.
bool needsRouterSystem(uint32_t kind) {
  return kind == toolTerminal || kind == toolRemote || kind == toolTorch || kind == toolBandwidthTest;
}

// The router-system devices, and with onlyAgents those that may relay requests. Not interned: the
// flags are bools, which the shared filters do not read.
class RouterSystemFilter final : public RefCountedAs<IObjectFilter> {
 public:
  explicit RouterSystemFilter(bool onlyAgents) : onlyAgents_(onlyAgents) {}
  // Objects that are not devices fail the cast and are left out. With onlyAgents false the
  // qendrova flag alone decides; with it true, a device whose qenAgent is false is dropped as
  // well.
  bool matches(BaseObject const* object) override {
    auto const* device = dynamic_cast<DeviceFields const*>(object);
    return device && device->qendrova && (!onlyAgents_ || device->qenAgent);
  }

 private:
  bool onlyAgents_;
};

// The filter on tools for every device, made once: each "Tools" menu asks for it. A test program
// makes several application contexts one after the other; the filter interned in a context that
// is gone is detached from its cache and stays valid, but a fresh one is interned in the new one.
IObjectFilter* everyDeviceToolFilter() {
  static ref_ptr<IObjectFilter>* filter = nullptr;
  static AppContext* madeIn = nullptr;
  // A changed appContext pointer is the sign that the filter belongs to an earlier context. The
  // holder is allocated once and then reassigned, which lets go of the older filter, so callers
  // that keep the result need a reference of their own.
  if (!filter || madeIn != appContext) {
    if (!filter)
      filter = new ref_ptr<IObjectFilter>;
    *filter = filterEquals(memberAccess<&Tool::deviceID>(), BaseObject::noId);
    madeIn = appContext;
  }
  return filter->get();
}

// Requires a kind below toolKindCount, since both the slot and the name are read by index. An
// empty slot is only logged, and the user sees nothing.
void openByTable(Session* session, uint32_t kind, ToolTarget const& target) {
  ToolOpener const& opener = openerSlot(kind);
  if (!opener) {
    debugLog(string("tool kind ") + toolKindNames[kind] + " has no window installed");
    return;
  }
  opener(session, target);
}

}  // namespace

// Only kinds that runTool sends to its default branch are opened through the table; an opener set
// for ping, traceroute, tulmar, execute or scan is stored but not called by it.
ToolOpener setToolOpener(uint32_t kind, ToolOpener opener) {
  if (kind >= toolKindCount)
    return ToolOpener();
  // The old opener is moved out before the slot is overwritten, so the caller can put it back
  // later with a second call.
  ToolOpener before = std::move(openerSlot(kind));
  openerSlot(kind) = std::move(opener);
  return before;
}

MapElementShower setMapElementShower(MapElementShower shower) {
  MapElementShower before = std::move(mapElementShower());
  mapElementShower() = std::move(shower);
  return before;
}

// Looks the tool up by id, gathers the target from the device, and then picks the window by the
// tool's kind. The checks come in order of need: tool and device, known kind, fitting system.
void runTool(Session* session, BaseObject* object, uint32_t toolId) {
  AMirror* toolList = sessionTools(session);
  auto* tool = toolList ? dynamic_cast<Tool*>(toolList->find(toolId)) : nullptr;
  auto* device = dynamic_cast<DeviceFields*>(object);
  if (!tool || !device)
    return;
  ToolTarget target{device, device->addresses.empty() ? 0u : device->addresses[0], device->snmpProfileID};
  // A device without a profile of its own takes the one from the server's configuration; if there
  // is no configuration either, the target keeps noId.
  if (target.snmpProfileId == BaseObject::noId) {
    if (Config* config = session->getConfig())
      target.snmpProfileId = config->snmpProfileID;
  }
  uint32_t kind = tool->type;
  // The type is a plain number from the tool object, so it is checked before it can index the
  // opener table or the names.
  if (kind >= toolKindCount) {
    debugLog(formatString("tool kind %u is unknown", kind));
    return;
  }
  if (needsRouterSystem(kind) && !device->qendrova) {
    [[maybe_unused]] ref_ptr<IDialog> box =
        showMessageBox(getTopWindow(), "Error", "This tool works only with qendrova devices", nullptr);
    return;
  }
  // Kinds with a case here are handled directly. The rest, 3, 5, 6, 7, 8 and 10, go through the
  // opener table, so snmpwalk opens only after registerToolServices has filled its slot.
  switch (kind) {
    case toolPing:
      openPing(session, target.address);
      return;
    case toolTraceroute:
      openTraceroute(session, target.address);
      return;
    case toolTulmar:
      debugLog("tool kind 2 has no action");
      return;
    case toolExecute:
      // The execute tool gets the whole device, not just the target, because its command templates
      // are expanded with the device's fields.
      runExecuteTool(session, device, tool);
      return;
    case toolScan:
      openScan(session, target.address);
      return;
    default:
      openByTable(session, kind, target);
      return;
  }
}

ref_ptr<IEnum> getDeviceTools(Session* session, BaseObject* device) {
  AMirror* toolList = sessionTools(session);
  if (!toolList)
    return ref_ptr<IEnum>(emptyEnum());
  ref_ptr<IObjectFilter> filter = everyDeviceToolFilter();
  // Each step widens the filter. For a device with id 12 and type id 3, tools with deviceID -1, 12
  // or 3 pass; a null device skips both steps and leaves only -1.
  if (auto* d = dynamic_cast<DeviceFields*>(device)) {
    filter = filterOr(filter, filterEquals(memberAccess<&Tool::deviceID>(), d->getId()));
    filter = filterOr(filter, filterEquals(memberAccess<&Tool::deviceID>(), d->typeID));
  }
  return ref_ptr<IEnum>(filterEnum(toolList, filter));
}

// Uses the first map and the first element of the device, so entry 0 of both lists must belong
// together. A device on several maps is shown on the first only.
void showOnMap(Session* session, uint32_t deviceId) {
  if (!session || deviceId == BaseObject::noId)
    return;
  AMirror* devices = session->getMirror<Device>();
  auto* device = devices ? dynamic_cast<DeviceFields*>(devices->find(deviceId)) : nullptr;
  if (!device || device->netMapIDs.empty() || device->netMapElementIDs.empty())
    return;
  AMirror* maps = session->getMirror<NetworkMap>();
  if (!maps || !maps->find(device->netMapIDs[0]))
    return;
  IPanel* window = openPanelWindow(session, device->netMapIDs[0]);
  if (!window)
    return;
  // The map window is already open at this point, so without a shower the user still gets the map,
  // just with no element selected.
  if (MapElementShower const& shower = mapElementShower())
    shower(session, window, device->netMapElementIDs[0]);
  else
    debugLog(formatString("showOnMap: no map window selects element %u yet", device->netMapElementIDs[0]));
}

ref_ptr<IEnum> createAgentChoices(Session* session, bool onlyAgents, bool withDefault) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  ref_ptr<IEnum> choices = devices ? ref_ptr<IEnum>(filterEnum(devices, new RouterSystemFilter(onlyAgents)))
                                   : ref_ptr<IEnum>(emptyEnum());
  // Each added entry goes in front of the earlier ones, so "default" is added last to come first:
  // default, server, then the devices.
  choices = createEnumWithEntry(choices, 0, "server");
  if (withDefault)
    choices = createEnumWithEntry(choices, BaseObject::noId, "default");
  return choices;
}

// Walks the mirror in its own order and stops at the first device holding the address in any
// position. A device that has it second therefore wins over a later one that has it first.
ref_ptr<BaseObject> findDeviceByAddress(Session* session, uint32_t address) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  if (!devices)
    return nullptr;
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    auto* device = dynamic_cast<DeviceFields*>(o);
    if (!device)
      continue;
    vector<uint32_t> const& addresses = device->addresses;
    for (uint32_t i = 0; i < addresses.size(); ++i) {
      if (addresses[i] != address)
        continue;
      if (i == 0)
        return ref_ptr<BaseObject>(o);
      // Callers take the first address of the answer as the one looked for.
      ref_ptr<BaseObject> copy = devices->createObject();
      // The copy is changed instead of the mirrored device, which must keep its full list. Looking
      // for B in a device with addresses A and B gives a copy holding only B.
      devices->copyObject(copy, o);
      if (auto* c = dynamic_cast<DeviceFields*>(copy.get()))
        c->addresses = vector<uint32_t>{address};
      return copy;
    }
  }
  return nullptr;
}

ref_ptr<BaseObject> findOrMakeDevice(Session* session, uint32_t address) {
  // The tools:: prefix turns off argument-dependent lookup, which would otherwise also search the
  // global namespace because Session is declared there.
  if (ref_ptr<BaseObject> found = tools::findDeviceByAddress(session, address))
    return found;
  // Reached also without a session, so the result is never null. The new device is not added to
  // the mirror.
  ref_ptr<Device> device = new Device;
  device->addresses = vector<uint32_t>{address};
  return ref_ptr<BaseObject>(device.get());
}

ref_ptr<BaseObject> findDeviceByMac(Session* session, vector<uint8_t> const& mac) {
  if (mac.size() != 6)
    return nullptr;
  AMirror* mappings = session ? session->getMirror<MacMapping>() : nullptr;
  if (!mappings)
    return nullptr;
  for (BaseObject* o = mappings->next(nullptr); o; o = mappings->next(o)) {
    auto* mapping = dynamic_cast<MacMapping*>(o);
    if (!mapping || mapping->mac != mac)
      continue;
    // A mapping whose address no device holds does not end the search: a later mapping of the same
    // MAC may still lead to a device.
    if (ref_ptr<BaseObject> device = tools::findDeviceByAddress(session, mapping->address))
      return device;
  }
  return nullptr;
}

void registerToolServices() {
  // Starts from the services already installed and replaces five of them, so that the others stay
  // as they were.
  DeviceServices services = deviceServices();
  services.findDeviceByAddress = &tools::findDeviceByAddress;
  services.findOrMakeDevice = &tools::findOrMakeDevice;
  services.getDeviceTools = &tools::getDeviceTools;
  services.runTool = &tools::runTool;
  services.showOnMap = &tools::showOnMap;
  [[maybe_unused]] DeviceServices before = setDeviceServices(services);
  registerTerminalOpeners();
  // runTool has already filled in the default SNMP profile when this is called, so the target's
  // values are passed on unchanged.
  setToolOpener(toolSnmpWalk, [](Session* session, ToolTarget const& target) {
    openSnmpWalk(session, target.address, target.snmpProfileId);
  });
}

}  // namespace tools
