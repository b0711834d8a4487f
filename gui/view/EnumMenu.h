// Enumeration menus: popup menus whose items are the entries of an enumeration, each item's id
// the entry's id. A flat menu keeps the enumeration's order; a tree menu nests each entry under
// its parent in a submenu.
#pragma once

#include "common/object/IEnum.h"
#include "gui/control/Menu.h"

class Bitmap;

// What an enumeration offers when its entries have menu images: an entry with an image becomes
// an image item without a check mark. Found on the enumeration by dynamic_cast.
class IMenuImages {
 public:
  virtual ~IMenuImages() = default;
  // Not counted for the caller; null for an entry without an image.
  virtual Bitmap* getMenuImage(BaseObject* entry) = 0;
};

// A new popup menu (count 0) with one item per entry, in the enumeration's order.
[[nodiscard]] IMenu* createEnumMenu(IEnum* enumeration);
// A new popup menu (count 0) in which each entry with a parent sits in a submenu under its
// parent. With `replaceParentItems` the parent shows only as the item that opens its submenu;
// without, it also keeps its own plain item (which can be chosen). Entries whose parent id names
// no entry stand at the top level; a parent listed after its children still gets their submenu.
[[nodiscard]] IMenu* createTreeEnumMenu(IEnum* enumeration, bool replaceParentItems);
