// NetMapWindow's item menu: its composition by selection and layer, what each entry does, the
// double click, the "Settings" button and the "Tools" button's menu; the upgrade seam and the
// action trace of MapItemMenu.h.
#include <utility>

#include "base/MemberListener.h"
#include "client/map/MapItemMenu.h"
#include "client/map/NetMapWindow.h"
#include "client/object/DeviceServices.h"
#include "client/object/NotesWindows.h"
#include "client/object/ObjectArray.h"
#include "client/object/Opener.h"
#include "client/panel/PanelWindow.h"
#include "client/tools/TorchWindow.h"
#include "common/types/Device.h"
#include "gui/control/Menu.h"
#include "gui/draw/ResourceImages.h"
#include "gui/window/WindowManager.h"
#include "runtime/Ostream.h"

namespace {

// Composes the map's popup menus and carries out the chosen entry. openItemMenu() reads the
// selection and layer, and keeps the press point and the ids behind its numbered entries in
// members; the menu's answer comes later through onItemMenu(), and runItemEntry() turns the entry
// id back into an action with those members and the current selection. Objects are looked up in
// the session's mirrors when they are needed, so one that is gone ends the action quietly. The
// upgrade function and the trace hook are process-wide slots.
DeviceUpgrader& upgraderSlot() {
  // Made on first use and not destroyed, so it stays valid for calls made during shutdown. It
  // starts out empty, which requestDeviceUpgrade() checks.
  static auto* slot = new DeviceUpgrader;
  return *slot;
}

MapActionTrace traceHook = nullptr;

// The item menu's bitmaps, loaded once and shared by every map window.
Bitmap* itemMenuBitmap(uint32_t id) {
  // The reference added here is not released, so the images last as long as the process.
  static ResourceImages* images = [] {
    ResourceImages* made = createResourceImages(GetModuleHandleW(nullptr));
    made->addRef();
    return made;
  }();
  return images->getMenuBitmap(id);
}

// Returns null for a missing session, mirror or object, and also when the object found is of
// another type, so callers need just one test.
template <class T>
T* findObject(Session* session, uint32_t id) {
  AMirror* mirror = session ? session->getMirror<T>() : nullptr;
  return mirror ? dynamic_cast<T*>(mirror->find(id)) : nullptr;
}

// Accepts null, which lets callers pass a selection that is not a single item.
MapNodeDrawable* asNode(MapElementDrawable* d) {
  return d && d->kind() == map_kind::node ? static_cast<MapNodeDrawable*>(d) : nullptr;
}

// The device a node shows, when it shows one that the device mirror holds.
Device* deviceOf(Session* session, MapElementDrawable* d) {
  MapNodeDrawable* node = asNode(d);
  // Item type 0 is a device; for other types itemID names another kind of object and must not be
  // looked up among devices.
  if (!node || node->itemType() != 0)
    return nullptr;
  return findObject<Device>(session, node->element()->itemID);
}

// The device the torch entry carries: the link is mastered, one of its ends shows the link's
// master device, and that device is a router-system device. Null otherwise.
Device* torchDeviceOf(Session* session, MapElementDrawable* d, Link** linkOut) {
  if (!d || d->kind() != map_kind::link)
    return nullptr;
  auto* drawable = static_cast<MapLinkDrawable*>(d);
  Link* link = findObject<Link>(session, drawable->element()->linkID);
  // A link without a master device has no end to carry.
  if (!link || link->masteringType == 0 || link->masterDevice == BaseObject::noId)
    return nullptr;
  // Either end may be missing or show something other than a device. linkOut is written only when
  // a device is returned.
  for (MapNodeDrawable* end : {drawable->fromNode(), drawable->toNode()}) {
    if (!end || end->itemType() != 0 || end->element()->itemID != link->masterDevice)
      continue;
    Device* device = findObject<Device>(session, link->masterDevice);
    if (device && device->qendrova) {
      *linkOut = link;
      return device;
    }
  }
  return nullptr;
}

}  // namespace

DeviceUpgrader setDeviceUpgrader(DeviceUpgrader upgrader) {
  // Hands back the previous function so that the caller can restore it later.
  DeviceUpgrader before = std::move(upgraderSlot());
  upgraderSlot() = std::move(upgrader);
  return before;
}

void requestDeviceUpgrade(Session* session, uint32_t deviceId, uint32_t versionId, bool force) {
  DeviceUpgrader const& upgrader = upgraderSlot();
  // Calling an empty function object would throw, so the request is reported on the output and
  // dropped.
  if (!upgrader) {
    cout << "map: no device upgrade installed, version " << versionId << " not sent\n";
    return;
  }
  upgrader(session, deviceId, versionId, force);
}

void setMapActionTrace(MapActionTrace trace) {
  traceHook = trace;
}

void mapActionTrace(string const& line) {
  if (traceHook)
    traceHook(line);
}

void NetMapWindow::openItemMenu(Point clientPoint) {
  if (loading() || !canvas_)
    return;
  ref_ptr<Menu> menu = createPopupMenu();
  if (!menu)
    return;
  Session* s = session();
  // The choice arrives after this method has returned; runItemEntry() uses this point to place an
  // added item.
  menuPress_ = clientPoint;
  // Entry ids are indexes into these lists, so what an earlier menu left behind must go before new
  // entries are numbered.
  menuTools_.clear();
  menuVersions_.clear();
  menuForce_ = false;
  torchDevice_ = torchInterface_ = BaseObject::noId;
  string trace;
  // Adds an entry and its text to the trace, where the texts are joined with "|"; a bitmap of 0
  // means no picture.
  auto entry = [&](unsigned id, char const* text, uint32_t bitmap) {
    menu->addImageItem(id, text, bitmap ? itemMenuBitmap(bitmap) : nullptr);
    trace += (trace.empty() ? "" : "|") + string(text);
  };
  auto submenu = [&](unsigned id, char const* text, IMenu* sub, uint32_t bitmap) {
    menu->addSubmenu(id, text, sub, bitmap ? itemMenuBitmap(bitmap) : nullptr);
    trace += (trace.empty() ? "" : "|") + string(text);
  };
  vector<ref_ptr<MapElementDrawable>> const& sel = selection();
  // With nothing selected the menu offers additions: on layer 1 just devices and dependencies,
  // otherwise the other item types and links as well.
  if (sel.empty()) {
    entry(map_menu::addDevice, "Add Device", 2003);
    if (layer() == 1) {
      entry(map_menu::addDependency, "Add Dependency", 2003);
    } else {
      entry(map_menu::addNetwork, "Add Network", 2003);
      entry(map_menu::addSubmap, "Add Submap", 2003);
      entry(map_menu::addStatic, "Add Static", 2003);
      entry(map_menu::addLink, "Add Link", 2003);
    }
  } else {
    // Null when several items are selected; the entries for one device, submap or link then drop
    // out because their tests fail on null.
    MapElementDrawable* only = sel.size() == 1 ? sel[0].get() : nullptr;
    MapNodeDrawable* node = asNode(only);
    // A dependency selected alone has neither settings nor appearance, but it can still be
    // removed.
    if (!(only && only->kind() == map_kind::dependency)) {
      entry(map_menu::settings, "Settings", 2014);
      entry(map_menu::appearance, "Appearance", 0);
    }
    if (Device* device = deviceOf(s, only)) {
      ref_ptr<Menu> tools = createPopupMenu();
      ref_ptr<IEnum> list = getDeviceTools(s, device);
      // Stops at rangeSize entries, since one more would run into the ids of the next range.
      for (BaseObject* t = list ? list->next(nullptr) : nullptr; t && menuTools_.size() < map_menu::rangeSize;
           t = list->next(t)) {
        // The id is built from the list size before the push, so the entry's offset from toolBase
        // is the index of its tool in menuTools_.
        tools->addItem(map_menu::toolBase + menuTools_.size(), list->entryName(t), false);
        menuTools_.push_back(t->getId());
      }
      submenu(map_menu::tools, "Tools", tools, 2118);
      entry(map_menu::reprobe, "Reprobe", 0);
      entry(map_menu::ack, "Ack", 0);
      entry(map_menu::unack, "Unack", 0);
      if (device->qendrova) {
        // Both submenus are filled in step from one list, so an index means the same version in
        // either; the range of the id tells whether the upgrade is forced.
        ref_ptr<Menu> plain = createPopupMenu();
        ref_ptr<Menu> forced = createPopupMenu();
        // A device whose architecture is not known matches no version: both submenus stay
        // empty rather than offering every version with an empty arch.
        AMirror* versions = s ? s->getMirror<Version>() : nullptr;
        for (BaseObject* o = versions && !device->qenArch.empty() ? versions->next(nullptr) : nullptr;
             o && menuVersions_.size() < map_menu::rangeSize; o = versions->next(o)) {
          auto* v = dynamic_cast<Version*>(o);
          // Only versions built for the device's own architecture are offered; the skipped ones
          // take no index.
          if (!v || v->arch != device->qenArch)
            continue;
          plain->addItem(map_menu::versionBase + menuVersions_.size(), v->name(), false);
          forced->addItem(map_menu::forceBase + menuVersions_.size(), v->name(), false);
          menuVersions_.push_back(v->getId());
        }
        // Tells runItemEntry() that this menu offered versions; without it, ids from the version
        // ranges are ignored.
        menuForce_ = true;
        submenu(map_menu::upgrade, "Upgrade", plain, 0);
        submenu(map_menu::forceUpgrade, "Force Upgrade", forced, 0);
      }
    }
    // Item type 2 is a submap, the one kind of item that can be opened in a window of its own.
    if (node && node->itemType() == 2)
      entry(map_menu::openSeparately, "Open Separately", 0);
    if (only && (only->kind() == map_kind::link || (node && node->itemType() != 3)))
      entry(map_menu::notes, "Notes", 2007);
    entry(map_menu::remove, "Remove", 2004);
    // Not offered on layer 1. A link selected alone gets no "Select Adjacent", but several
    // selected items of any kind do.
    if (layer() == 0) {
      bool oneItem = node != nullptr;
      if (oneItem || sel.size() > 1)
        entry(map_menu::selectAdjacent, "Select Adjacent", 0);
      Link* link = nullptr;
      if (Device* device = torchDeviceOf(s, only, &link)) {
        // The ids are kept instead of pointers, and the device is looked up again when the entry
        // is chosen.
        torchDevice_ = device->getId();
        torchInterface_ = link->masterInterface;
        entry(map_menu::torch, "Torch", 2113);
      }
    }
  }
  mapActionTrace("menu " + trace);
  // Drops the previous menu before the next one is shown; the assignment below alone would hold it
  // until showPopupMenu() had returned.
  itemMenu_ = nullptr;
  itemMenu_ = showPopupMenu(menu, makeListener(this, &NetMapWindow::onItemMenu),
                            canvas_->clientToScreen(clientPoint), 0);
}

void NetMapWindow::onItemMenu(IEvent* event) {
  // An entry can lead to this window being closed, so a reference is held until the handler ends.
  ref_ptr<NetMapWindow> hold = this;
  itemMenu_ = nullptr;
  unsigned id = static_cast<MenuEvent*>(event)->getItemId();
  // A dismissed menu reports 0 and does nothing.
  if (id == 0 || tornDown_ || loading())
    return;
  runItemEntry(id);
}

void NetMapWindow::runItemEntry(unsigned id) {
  Session* s = session();
  Point p{menuPress_.x + origin().x, menuPress_.y + origin().y};
  // The numbered entries for tools and versions lie at toolBase and above, the fixed entries below
  // it.
  if (id >= map_menu::toolBase) {
    // Rounds the id down to the start of its range, which works as long as the bases are multiples
    // of rangeSize. If rangeSize were 1000, id 3007 would give range 3000 and index 7.
    unsigned range = id / map_menu::rangeSize * map_menu::rangeSize;
    unsigned index = id - range;
    // These entries were made for a single selected device; the selection is read again because it
    // may have changed since the menu opened.
    Device* device = selection().empty() ? nullptr : deviceOf(s, selection()[0].get());
    if (!device)
      return;
    // Keeps the device alive through the call, even if the mirror lets go of it meanwhile.
    ref_ptr<Device> keep = device;
    if (range == map_menu::toolBase && index < menuTools_.size()) {
      runTool(s, device, menuTools_[index]);
    } else if ((range == map_menu::versionBase || range == map_menu::forceBase) && menuForce_ &&
               index < menuVersions_.size()) {
      requestDeviceUpgrade(s, device->getId(), menuVersions_[index], range == map_menu::forceBase);
    }
    return;
  }
  MapElementDrawable* only = selection().size() == 1 ? selection()[0].get() : nullptr;
  switch (id) {
    case map_menu::addDevice:
    case map_menu::addNetwork:
    case map_menu::addSubmap:
    case map_menu::addStatic:
      // The four add entries need consecutive ids in this order, as their distance from addDevice
      // is the item type 0 to 3.
      addItem(p, int(id - map_menu::addDevice));
      break;
    case map_menu::addLink:
      setToolMode(map_tool::link);
      break;
    case map_menu::addDependency:
      setToolMode(map_tool::dependency);
      break;
    case map_menu::settings:
      openSelectionSettings(false);
      break;
    case map_menu::appearance:
      openSelectionSettings(true);
      break;
    case map_menu::reprobe:
    case map_menu::ack:
    case map_menu::unack: {
      // The command number sent below is 3 plus the entry's distance from reprobe, so consecutive
      // ids give 3 for reprobe, 4 for ack and 5 for unack.
      Device* device = deviceOf(s, only);
      AMirror* devices = s ? s->getMirror<Device>() : nullptr;
      if (!device || !devices)
        break;
      // A command carries the device's fields, and the stored login password was among them:
      // the command never needs it, so it goes from a copy without it.
      ref_ptr<BaseObject> copy = devices->createObject();
      // The password is blanked on this copy, so the device in the mirror keeps its own.
      devices->copyObject(copy, device);
      if (auto* d = dynamic_cast<Device*>(copy.get()))
        d->pwd = string();
      (void)devices->sendCommand(3 + (id - map_menu::reprobe), nullptr, copy, true);
      break;
    }
    case map_menu::openSeparately: {
      MapNodeDrawable* node = asNode(only);
      // Opens the panel only if the submap's map is still in the mirror.
      if (node && node->itemType() == 2 && findObject<NetworkMap>(s, node->element()->itemID))
        (void)openPanelWindow(s, node->element()->itemID);
      break;
    }
    case map_menu::notes: {
      if (!only)
        break;
      BaseObject* object = nullptr;
      // A link is found by linkID, a node by itemID in the mirror that fits its type. Static items
      // have no such object, so nothing opens for them.
      if (only->kind() == map_kind::link) {
        object = findObject<Link>(s, only->element()->linkID);
      } else if (MapNodeDrawable* node = asNode(only)) {
        uint32_t item = node->element()->itemID;
        if (node->itemType() == 0)
          object = findObject<Device>(s, item);
        else if (node->itemType() == 1)
          object = findObject<Network>(s, item);
        else if (node->itemType() == 2)
          object = findObject<NetworkMap>(s, item);
      }
      WindowManager* windows = s ? static_cast<WindowManager*>(s->windowManager()) : nullptr;
      if (object)
        (void)openNotesWindow(s, windows, getTopWindow(), object);
      break;
    }
    case map_menu::remove:
      removeSelection();
      break;
    case map_menu::selectAdjacent:
      selectAdjacent();
      break;
    case map_menu::torch: {
      // Looked up afresh, because the device may have gone while the menu was open.
      Device* device = findObject<Device>(s, torchDevice_);
      if (device)
        openTorch(s, device, torchInterface_);
      break;
    }
    default:
      break;
  }
}

void NetMapWindow::openSelectionSettings(bool appearance) {
  Session* s = session();
  Opener* opener = s ? findOpener(s) : nullptr;
  if (!opener)
    return;
  // The groups in this order: device, network, submap and static items, then links.
  vector<uint32_t> groups[5];
  // Filled alongside groups: groups holds the ids of the objects shown, elementsOf the ids of the
  // map elements that show them.
  vector<uint32_t> elementsOf[5];
  for (ref_ptr<MapElementDrawable> const& d : selection()) {
    NetworkMapElement* e = d->element();
    if (d->kind() == map_kind::link) {
      groups[4].push_back(e->linkID);
      elementsOf[4].push_back(e->getId());
    } else if (MapNodeDrawable* node = asNode(d)) {
      uint32_t t = node->itemType();
      // The type is used as an array index, and only 0 to 3 have a group.
      if (t > 3)
        continue;
      // A static item has no object behind it; its settings are those of its own map element.
      groups[t].push_back(t == 3 ? e->getId() : e->itemID);
      elementsOf[t].push_back(e->getId());
    }
  }
  AMirror* elements = s->getMirror<NetworkMapElement>();
  // The order must match the group numbers; static items, group 3, are found in the element
  // mirror.
  AMirror* mirrors[5] = {s->getMirror<Device>(), s->getMirror<Network>(), s->getMirror<NetworkMap>(),
                         elements, s->getMirror<Link>()};
  for (int g = 0; g < 5; ++g) {
    // For the appearance, every group is opened from the element mirror with element ids;
    // otherwise each uses its own mirror. Either way there is one call per group that has ids.
    AMirror* mirror = appearance ? elements : mirrors[g];
    vector<uint32_t> const& ids = appearance ? elementsOf[g] : groups[g];
    if (mirror && !ids.empty())
      opener->openIds(mirror, ids, canvas_);
  }
}

void NetMapWindow::openSelection() {
  Session* s = session();
  Opener* opener = s ? findOpener(s) : nullptr;
  // Works on a copy, since opening something can change the selection during the loop.
  vector<ref_ptr<MapElementDrawable>> sel = selection();
  for (ref_ptr<MapElementDrawable> const& d : sel) {
    NetworkMapElement* e = d->element();
    if (d->kind() == map_kind::link) {
      if (opener && s->getMirror<Link>())
        opener->openId(s->getMirror<Link>(), e->linkID, canvas_);
      continue;
    }
    MapNodeDrawable* node = asNode(d);
    if (!node)
      continue;
    switch (node->itemType()) {
      case 0:
        if (opener && s->getMirror<Device>())
          opener->openId(s->getMirror<Device>(), e->itemID, canvas_);
        break;
      case 1:
        if (opener && s->getMirror<Network>())
          opener->openId(s->getMirror<Network>(), e->itemID, canvas_);
        break;
      case 2: {
        NetworkMap* map = findObject<NetworkMap>(s, e->itemID);
        // A submap is not opened by the opener: a show request is fired for it. The loop ends
        // there, so items selected after it are not opened; a submap whose map is not found is
        // skipped.
        if (map) {
          ref_ptr<NetMapWindow> hold = this;
          ShowRequest request(map, BaseObject::noId, this);
          fireShow(&request);
          return;
        }
        break;
      }
      case 3:
        if (opener && s->getMirror<NetworkMapElement>())
          opener->openId(s->getMirror<NetworkMapElement>(), e->getId(), canvas_);
        break;
      default:
        break;
    }
  }
}

void NetMapWindow::openSettings() {
  Session* s = session();
  Opener* opener = s ? findOpener(s) : nullptr;
  AMirror* maps = s ? s->getMirror<NetworkMap>() : nullptr;
  if (!opener || !maps || !netMap())
    return;
  // The opener takes a list, so the window's own map is wrapped as its one element.
  ref_ptr<ObjectArray> objects = new ObjectArray(netMap());
  opener->openObjects(maps, objects, canvas_);
}

void NetMapWindow::openToolsMenu(Point screenPoint) {
  if (loading())
    return;
  ref_ptr<Menu> menu = createPopupMenu();
  ref_ptr<Menu> formats = createPopupMenu();
  if (!menu || !formats)
    return;
  // Formats are numbered exportBase + format; onToolsMenu() subtracts the base to get the format
  // back.
  menu->addItem(map_menu::layout, "Layout", false);
  for (int format = export_format::bmp; format <= export_format::svg; ++format)
    formats->addItem(map_menu::exportBase + unsigned(format), export_format::description(format), false);
  menu->addSubmenu(map_menu::exportBase, "Export", formats, nullptr);
  toolsMenu_ = nullptr;
  toolsMenu_ = showPopupMenu(menu, makeListener(this, &NetMapWindow::onToolsMenu), screenPoint, 0);
}

void NetMapWindow::onToolsMenu(IEvent* event) {
  ref_ptr<NetMapWindow> hold = this;
  toolsMenu_ = nullptr;
  unsigned id = static_cast<MenuEvent*>(event)->getItemId();
  if (id == 0 || tornDown_)
    return;
  if (id == map_menu::layout) {
    openLayout(false);
    return;
  }
  // Subtracted as signed numbers, so an id below exportBase turns negative and fails the range
  // test.
  int format = int(id) - int(map_menu::exportBase);
  if (format < export_format::bmp || format > export_format::svg)
    return;
  // The picture starts at the map's corner whatever part the window shows.
  scrollByVector(Point{-origin().x, -origin().y}, false);
  // At least the visible area and at least 1 by 1, so a nearly empty map still gives a picture: an
  // extent of 300 by 200 in an 800 by 600 view is exported as 800 by 600.
  Point size = viewExtent().max(visible_.x, visible_.y).max(1, 1);
  exportImage(format, size, netMap() ? string(netMap()->name()) : string("map"),
              canvas_ ? canvas_->getHandle() : nullptr);
}
