// MapWizards (MapWizards.h): the installed factories and the static element.
#include "client/map/MapWizards.h"

#include "client/object/Opener.h"
#include "common/session/Session.h"
#include "gui/window/WindowManager.h"
#include "runtime/Ostream.h"

namespace {

// Opens the windows that add things to a map, through two factory pointers shared by the whole
// process. install() must run before a device, network, submap or link wizard is requested; a
// static item needs no factory and goes to the session's settings opener instead. Wizards that
// were made are registered under their name and the map's id.
MapWizards::ItemFactory itemFactory = nullptr;
MapWizards::LinkFactory linkFactory = nullptr;

void registerWizard(Session* session, IBase* wizard, char const* name, uint32_t id) {
  WindowManager* windows = session ? static_cast<WindowManager*>(session->windowManager()) : nullptr;
  if (windows && wizard)
    windows->add(wizard, name, id, nullptr);
}

}  // namespace

void MapWizards::install(ItemFactory items, LinkFactory links) {
  itemFactory = items;
  linkFactory = links;
}

// Values outside 0 to 2 fall to the link name, which is why openItemWizard rejects them before
// asking for one.
char const* MapWizards::windowName(int kind) {
  switch (kind) {
    case 0:
      return "add device wizard";
    case 1:
      return "add network wizard";
    case 2:
      return "add submap wizard";
    default:
      return "add link wizard";
  }
}

ref_ptr<IBase> MapWizards::openItemWizard(Session* session, IWindow* parent, NetworkMap* map, int kind,
                                          Point mapPoint) {
  if (!map)
    return nullptr;
  if (kind == 3) {
    ref_ptr<NetworkMapElement> element = new NetworkMapElement;
    element->type = 0;
    element->itemType = 3;
    element->mapID = map->getId();
    // Clamped before the conversion to unsigned: -5 would otherwise become 4294967291 and put the
    // item far off the map.
    element->itemX = uint32_t(mapPoint.x < 0 ? 0 : mapPoint.x);
    element->itemY = uint32_t(mapPoint.y < 0 ? 0 : mapPoint.y);
    element->itemUpColor = map->staticColor;
    element->itemShape = map->staticShape;
    element->itemFont = map->staticFont;
    Opener* opener = session ? findOpener(session) : nullptr;
    AMirror* elements = session ? session->getMirror<NetworkMapElement>() : nullptr;
    if (!opener || !elements) {
      cout << "MapWizards: no settings opener for the static element\n";
      return nullptr;
    }
    opener->openObject(elements, element, parent);
    // Null is returned on success too, so a caller cannot tell an opened settings window from a
    // failure by the result.
    return nullptr;
  }
  if (kind < 0 || kind > 2)
    return nullptr;
  if (!itemFactory) {
    cout << "MapWizards: no " << windowName(kind) << "\n";
    return nullptr;
  }
  // The factory returns a window with count 0, so it goes into a ref_ptr before anything else uses
  // it. A null result is passed on unregistered.
  ref_ptr<IBase> wizard = itemFactory(session, parent, map, kind, mapPoint);
  registerWizard(session, wizard, windowName(kind), map->getId());
  return wizard;
}

ref_ptr<IBase> MapWizards::openLinkWizard(Session* session, IWindow* parent, NetworkMap* map,
                                          NetworkMapElement* from, NetworkMapElement* to) {
  if (!map || !from || !to)
    return nullptr;
  if (!linkFactory) {
    cout << "MapWizards: no add link wizard\n";
    return nullptr;
  }
  ref_ptr<IBase> wizard = linkFactory(session, parent, map, from, to);
  registerWizard(session, wizard, "add link wizard", map->getId());
  return wizard;
}
