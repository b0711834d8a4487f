// MapWizards: the wizards a network map window opens to add items and links. The wizards
// themselves live elsewhere and install their factories here; until one is installed, asking for
// it logs a line. A wizard window is registered with the session's window manager under its
// name, so that the map window can hold and close it.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"

class IBase;
class IWindow;
class Session;

class MapWizards {
 public:
  // kind 0 device, 1 network, 2 submap; the point in map units. The wizard's window (count 0).
  using ItemFactory = IBase* (*)(Session* session, IWindow* parent, NetworkMap* map, int kind,
                                 Point mapPoint);
  using LinkFactory = IBase* (*)(Session* session, IWindow* parent, NetworkMap* map, NetworkMapElement* from,
                                 NetworkMapElement* to);

  // Null uninstalls.
  static void install(ItemFactory items, LinkFactory links);
  // The window-manager name of the wizard of the kind ("add device wizard", ...).
  static char const* windowName(int kind);
  // Kinds 0-2 open their wizard; kind 3 makes a static element in memory and opens its settings
  // window through the settings opener. The wizard, or null.
  static ref_ptr<IBase> openItemWizard(Session* session, IWindow* parent, NetworkMap* map, int kind,
                                       Point mapPoint);
  static ref_ptr<IBase> openLinkWizard(Session* session, IWindow* parent, NetworkMap* map,
                                       NetworkMapElement* from, NetworkMapElement* to);
};
