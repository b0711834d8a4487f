// The enumeration menu builders. The tree builder places every entry in one pass and attaches
// the submenus whose parent comes later in a second one, so that no order of the entries can
// leave a submenu without a menu to hold it.
#include "gui/view/EnumMenu.h"

#include "base/RefPtr.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"

namespace {

constexpr uint32_t topLevel = 0xFFFFFFFF;

Bitmap* menuImageOf(IMenuImages* images, BaseObject* entry) {
  return images ? images->getMenuImage(entry) : nullptr;
}

void addEntry(IMenu* menu, IEnum* enumeration, IMenuImages* images, BaseObject* entry) {
  if (Bitmap* image = menuImageOf(images, entry)) {
    menu->addImageItem(entry->getId(), enumeration->entryName(entry), image);
  } else {
    menu->addItem(entry->getId(), enumeration->entryName(entry), enumeration->isChecked(entry));
  }
}

}  // namespace

IMenu* createEnumMenu(IEnum* enumeration) {
  Menu* menu = createPopupMenu();
  auto* images = dynamic_cast<IMenuImages*>(enumeration);
  for (BaseObject* entry = enumeration->next(nullptr); entry; entry = enumeration->next(entry))
    addEntry(menu, enumeration, images, entry);
  return menu;
}

IMenu* createTreeEnumMenu(IEnum* enumeration, bool replaceParentItems) {
  auto* images = dynamic_cast<IMenuImages*>(enumeration);
  // The root stays uncounted for the caller; it is never anybody's submenu.
  Menu* root = createPopupMenu();
  root->clear();
  // The menu holding each parent's children, by the parent's id; the root under topLevel. The
  // submenus made are held until the end: those attached live on in the menus that hold them.
  map<uint32_t, IMenu*> menus;
  vector<ref_ptr<IMenu>> made;
  menus[topLevel] = root;
  // The key of the menu each entry was placed in.
  map<uint32_t, uint32_t> placedIn;
  // Submenus whose parent had not been placed yet when they were made.
  vector<uint32_t> pending;

  auto attach = [&](uint32_t parentId) {
    BaseObject* parent = enumeration->find(parentId);
    uint32_t holder = placedIn[parentId];
    // A parent chain that loops back (a is b's parent, b is a's) would put a menu inside itself:
    // such a submenu goes to the top level instead. The walk is bounded, since the chain above
    // may loop without passing this parent.
    uint32_t up = holder;
    for (unsigned steps = 0; up != topLevel && steps <= placedIn.size(); ++steps) {
      if (up == parentId) {
        holder = topLevel;
        break;
      }
      auto found = placedIn.find(up);
      if (found == placedIn.end())
        break;
      up = found->value;
    }
    IMenu* target = menus[holder];
    if (replaceParentItems)
      target->deleteItem(parentId);
    target->addSubmenu(parentId, enumeration->entryName(parent), menus[parentId],
                       menuImageOf(images, parent));
  };

  for (BaseObject* entry = enumeration->next(nullptr); entry; entry = enumeration->next(entry)) {
    uint32_t parentId = enumeration->getParentId(entry);
    // A parent id that names no entry (or the entry itself) counts as none.
    if (parentId != topLevel && (parentId == entry->getId() || !enumeration->find(parentId)))
      parentId = topLevel;
    if (menus.find(parentId) == menus.end()) {
      made.push_back(ref_ptr<IMenu>(createPopupMenu()));
      menus[parentId] = made.back();
      if (placedIn.find(parentId) != placedIn.end()) {
        attach(parentId);
      } else {
        pending.push_back(parentId);
      }
    }
    addEntry(menus[parentId], enumeration, images, entry);
    placedIn[entry->getId()] = parentId;
  }
  // Every entry is placed by now, so every parent has a menu that holds it.
  for (uint32_t parentId : pending)
    attach(parentId);
  return root;
}
