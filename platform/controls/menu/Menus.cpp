// Building menus: creating and destroying them, inserting, changing, finding and deleting
// items by command or by position.
#include <algorithm>

#include "platform/WinBase.h"
#include "platform/controls/menu/MenuModel.h"
#include "platform/handle/HandleTable.h"

namespace platform::menu {
namespace {

// The one table behind the menu handles. It is created on first use and never deleted, so menu
// calls made while other static objects are being destroyed still find it alive.
HandleTable<Menu, HMENU>& table() {
  static auto* t = new HandleTable<Menu, HMENU>(0xC00000);
  return *t;
}

// A lookup that sets no error itself, for places where a dead handle is an ordinary case: an item
// can keep the handle of a submenu that has since been destroyed. A null handle gives null without
// asking the table.
std::shared_ptr<Menu> findQuiet(HMENU handle) {
  return handle ? table().find(handle) : nullptr;
}

// Where an item stands: its menu and its place there. By command the submenus are searched too,
// depth first, as Win32 does.
struct Place {
  std::shared_ptr<Menu> menu;
  std::size_t index = 0;
};

// On failure `out` is left untouched, which lets InsertMenuItemW fall back to its own default
// place. The index is valid for the item list as it stands, so the caller must keep the lock until
// it has used it.
bool locate(const std::shared_ptr<Menu>& m, UINT item, bool byPosition, Place* out, int depth = 0) {
  if (byPosition) {
    if (item >= m->items().size())
      return false;
    *out = Place{m, item};
    return true;
  }
  // The depth limit stops the recursion on very deep nesting; a command below it counts as not
  // found.
  if (depth > 64)
    return false;
  for (std::size_t i = 0; i < m->items().size(); ++i) {
    const Item& it = m->items()[i];
    // The submenu is searched before the item's own id is compared. If item 0 opens a submenu
    // holding command 5 and item 1 is itself command 5, the one in the submenu is found.
    if (it.sub) {
      if (auto sub = findQuiet(it.sub); sub && locate(sub, item, false, out, depth + 1))
        return true;
    }
    // Separators never match a command. One with id 0 would otherwise be taken for a real item
    // with command 0.
    if (it.id == item && !it.separator()) {
      *out = Place{m, i};
      return true;
    }
  }
  return false;
}

// The item `item` of the menu `handle`, by command (its submenus searched too) or by position,
// for the calls that act on one item; the caller holds the lock. False for a handle that is no
// menu (ERROR_INVALID_MENU_HANDLE) and for an item the menu lacks, for which `missing`, when not
// 0, becomes the last error.
bool findItem(HMENU handle, UINT item, bool byPosition, Place* at, DWORD missing = 0) {
  std::shared_ptr<Menu> m = find(handle);
  if (!m)
    return false;
  if (locate(m, item, byPosition, at))
    return true;
  // With `missing` left at 0 a lacking item sets no error here, and callers such as EnableMenuItem
  // tell of it by their -1 result alone.
  if (missing)
    SetLastError(missing);
  return false;
}

// Whether `inner` is `outer` or lies in one of its submenus: inserting it there would make a cycle.
bool contains(HMENU outer, HMENU inner, int depth = 0) {
  // Equality counts as containing, so a menu cannot be hung into itself either.
  if (outer == inner)
    return true;
  std::shared_ptr<Menu> m = findQuiet(outer);
  if (!m || depth > 64)
    return false;
  for (const Item& it : m->items())
    if (it.sub && contains(it.sub, inner, depth + 1))
      return true;
  return false;
}

// Destroys a menu and the submenus below it; the caller holds the lock. The record leaves the
// table before its items are walked, so a submenu reached a second time is no longer found and the
// walk stops there. The local pointer keeps the item list alive meanwhile.
void destroyLocked(HMENU handle, int depth = 0) {
  std::shared_ptr<Menu> m = table().take(handle);
  if (!m || depth > 64)
    return;
  for (const Item& it : m->items())
    if (it.sub)
      destroyLocked(it.sub, depth + 1);
}

// Copies the fields named in the mask into the item. The submenu check is the only step that can
// fail and it comes first, so a refused call leaves the item as it was.
bool applyInfo(HMENU menu, Item& item, const MENUITEMINFOW& info) {
  UINT mask = info.fMask;
  if (mask & MIIM_SUBMENU) {
    if (info.hSubMenu && (!findQuiet(info.hSubMenu) || contains(info.hSubMenu, menu))) {
      // Two failures share this branch: a live handle here means the submenu would contain the
      // menu (invalid parameter), a dead one means it is no menu at all. A null submenu passes and
      // detaches the old one without destroying it.
      SetLastError(info.hSubMenu && findQuiet(info.hSubMenu) ? ERROR_INVALID_PARAMETER
                                                             : ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    item.sub = info.hSubMenu;
  }
  // The type must be stored before the text is handled, since the next step looks at the new type
  // to decide whether dwTypeData is a string.
  if (mask & (MIIM_TYPE | MIIM_FTYPE))
    item.type = info.fType;
  if (mask & (MIIM_TYPE | MIIM_STRING)) {
    // For a separator or bitmap, dwTypeData is not read as text. Without usable text, MIIM_STRING
    // clears the old string, while MIIM_TYPE alone keeps it.
    if (!(item.type & (MFT_SEPARATOR | MFT_BITMAP)) && info.dwTypeData) {
      const char16_t* text = info.dwTypeData;
      std::size_t n = 0;
      while (text[n])
        ++n;
      item.text.assign(text, n);
    } else if (mask & MIIM_STRING) {
      item.text.clear();
    }
  }
  if (mask & MIIM_STATE)
    item.state = info.fState;
  if (mask & MIIM_ID)
    item.id = info.wID;
  if (mask & MIIM_BITMAP)
    item.bitmap = info.hbmpItem;
  if (mask & MIIM_DATA)
    item.data = info.dwItemData;
  return true;
}

// Translates the item's state to the MF_ flags GetMenuState answers with. The highlight bit passes
// straight through because MF_HILITE and MFS_HILITE have the same value.
UINT legacyState(const Item& it) {
  return (it.grayed() ? MF_GRAYED : 0) | ((it.state & MFS_CHECKED) ? MF_CHECKED : 0) |
         (it.separator() ? MF_SEPARATOR : 0) | (it.state & MFS_HILITE);
}

}  // namespace

// Not recursive: a function that holds it must not call one of the public functions that take it,
// hence the helpers that expect it to be held already.
std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<Menu> find(HMENU handle) {
  std::shared_ptr<Menu> m = findQuiet(handle);
  if (!m)
    SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

}  // namespace platform::menu

using namespace platform::menu;

HMENU CreatePopupMenu() {
  return table().add(std::make_shared<Menu>());
}

// Takes the whole tree of submenus along, not just this menu.
BOOL DestroyMenu(HMENU handle) {
  std::lock_guard guard(lock());
  if (!find(handle))
    return FALSE;
  destroyLocked(handle);
  return TRUE;
}

BOOL IsMenu(HMENU handle) {
  return findQuiet(handle) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU handle) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = find(handle);
  return m ? int(m->items().size()) : -1;
}

// -1 stands for a bad handle, a position out of range and an item that opens a submenu; of these
// only the bad handle sets an error here.
UINT GetMenuItemID(HMENU handle, int position) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = find(handle);
  if (!m || position < 0 || std::size_t(position) >= m->items().size())
    return UINT(-1);
  const Item& it = m->items()[std::size_t(position)];
  return it.sub ? UINT(-1) : it.id;
}

HMENU GetSubMenu(HMENU handle, int position) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = find(handle);
  if (!m || position < 0 || std::size_t(position) >= m->items().size())
    return nullptr;
  // Null also when the item is there but opens no submenu.
  return m->items()[std::size_t(position)].sub;
}

BOOL InsertMenuItemW(HMENU handle, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = find(handle);
  if (!m)
    return FALSE;
  // A record shorter by the trailing hbmpItem is accepted too, the size callers built for the
  // older layout pass.
  if (!info || info->cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Item fresh;
  if (!applyInfo(handle, fresh, *info))
    return FALSE;
  // Before a position past the end, or a command no item has, the item goes last.
  Place at;
  std::shared_ptr<Menu> into = m;
  std::size_t index = m->items().size();
  // By command the match may lie in a submenu, and the new item then goes into that submenu,
  // before the match, rather than into `handle`.
  if (locate(m, item, byPosition, &at)) {
    into = at.menu;
    index = at.index;
  }
  // May replace the list with a private copy when an open level shares it. The copy keeps the
  // order, so the index found above still fits.
  std::vector<Item>& items = into->editItems();
  items.insert(items.begin() + std::ptrdiff_t(index), std::move(fresh));
  return TRUE;
}

// Takes no lock itself, since InsertMenuItemW does and the lock cannot be taken twice.
BOOL AppendMenuW(HMENU handle, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  info.fType = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  info.fState =
      ((flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0) | ((flags & MF_CHECKED) ? MFS_CHECKED : 0);
  // The same argument is a submenu handle with MF_POPUP and a command id without it; a popup
  // item's id stays 0.
  if (flags & MF_POPUP) {
    info.fMask |= MIIM_SUBMENU;
    info.hSubMenu = reinterpret_cast<HMENU>(idOrSubMenu);
  } else {
    info.wID = UINT(idOrSubMenu);
  }
  info.dwTypeData = const_cast<LPWSTR>(text);
  // Position 0xFFFFFFFF is past the end of the list, so the insert puts the item last.
  return InsertMenuItemW(handle, UINT(-1), TRUE, &info);
}

BOOL SetMenuItemInfoW(HMENU handle, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  std::lock_guard guard(lock());
  if (!info) {
    // A bad handle is reported ahead of the null record, as `find` sets its own error.
    if (find(handle))
      SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Place at;
  if (!findItem(handle, item, byPosition, &at, ERROR_INVALID_MENU_HANDLE))
    return FALSE;
  return applyInfo(handle, at.menu->editItems()[at.index], *info) ? TRUE : FALSE;
}

BOOL GetMenuItemInfoW(HMENU handle, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  std::lock_guard guard(lock());
  if (!info) {
    if (find(handle))
      SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Place at;
  if (!findItem(handle, item, byPosition, &at, ERROR_INVALID_MENU_HANDLE))
    return FALSE;
  const Item& it = at.menu->items()[at.index];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
    info->fType = it.type;
  if (info->fMask & MIIM_STATE)
    info->fState = it.state;
  if (info->fMask & MIIM_ID)
    info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU)
    info->hSubMenu = it.sub;
  if (info->fMask & MIIM_BITMAP)
    info->hbmpItem = it.bitmap;
  if (info->fMask & MIIM_DATA)
    info->dwItemData = it.data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // The length without the terminator; as much as fits copied, terminated.
    if (info->dwTypeData && info->cch > 0) {
      // One place is kept for the terminator. With the text "Open" and cch 3, n is min(4, 2) = 2,
      // so "Op" and a zero are written.
      std::size_t n = std::min<std::size_t>(it.text.size(), info->cch - 1);
      std::copy_n(it.text.data(), n, info->dwTypeData);
      info->dwTypeData[n] = 0;
    }
    // The full length even when the copy was cut short or no buffer was given: 4 for "Open", so
    // the caller knows to come back with room for 5.
    info->cch = UINT(it.text.size());
  }
  return TRUE;
}

UINT EnableMenuItem(HMENU handle, UINT item, UINT flags) {
  std::lock_guard guard(lock());
  Place at;
  if (!findItem(handle, item, flags & MF_BYPOSITION, &at))
    return UINT(-1);
  Item& it = at.menu->editItems()[at.index];
  UINT before = it.grayed() ? MF_GRAYED : MF_ENABLED;
  // Gray and disabled are one state here: either flag grays the item, neither enables it, and the
  // other state bits stay.
  it.state = (it.state & ~MFS_GRAYED) | ((flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0);
  return before;
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags) {
  std::lock_guard guard(lock());
  Place at;
  if (!findItem(handle, item, flags & MF_BYPOSITION, &at))
    return DWORD(-1);
  Item& it = at.menu->editItems()[at.index];
  // Read before the state changes, as the answer is the old check mark.
  DWORD before = (it.state & MFS_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
  it.state = (it.state & ~MFS_CHECKED) | ((flags & MF_CHECKED) ? MFS_CHECKED : 0);
  return before;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
  std::lock_guard guard(lock());
  Place at;
  if (!findItem(handle, item, flags & MF_BYPOSITION, &at))
    return UINT(-1);
  const Item& it = at.menu->items()[at.index];
  if (it.sub) {
    std::shared_ptr<Menu> sub = findQuiet(it.sub);
    // The submenu's item count sits above the low byte: 3 items give 0x300, and with MF_POPUP
    // (0x10) 0x310. A submenu already destroyed counts as 0 items.
    return (UINT(sub ? sub->items().size() : 0) << 8) | MF_POPUP | legacyState(it);
  }
  return legacyState(it);
}

BOOL DeleteMenu(HMENU handle, UINT item, UINT flags) {
  std::lock_guard guard(lock());
  Place at;
  if (!findItem(handle, item, flags & MF_BYPOSITION, &at, ERROR_INVALID_MENU_HANDLE))
    return FALSE;
  std::vector<Item>& items = at.menu->editItems();
  // Read before the erase, after which this index holds the next item or lies past the end.
  HMENU sub = items[at.index].sub;
  items.erase(items.begin() + std::ptrdiff_t(at.index));
  // Deleting an item destroys the submenu it opens, with everything below it.
  if (sub)
    destroyLocked(sub);
  return TRUE;
}

namespace {

// The menu of a MENUINFO call, or null with the error set: a bad handle first, then a record of
// the wrong size.
std::shared_ptr<Menu> findForInfo(HMENU handle, MENUINFO const* info) {
  std::shared_ptr<Menu> m = find(handle);
  if (m && (!info || info->cbSize != sizeof(MENUINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return m;
}

}  // namespace

BOOL SetMenuInfo(HMENU handle, LPCMENUINFO info) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = findForInfo(handle, info);
  if (!m)
    return FALSE;
  auto apply = [&](Menu& target) {
    if (info->fMask & MIM_STYLE)
      target.style = info->dwStyle;
    if (info->fMask & MIM_MENUDATA)
      target.data = info->dwMenuData;
  };
  apply(*m);
  if (info->fMask & MIM_APPLYTOSUBMENUS) {
    // An explicit stack instead of recursion, so depth has no limit here; together with `seen` the
    // walk ends even if menus lead back to one another.
    std::vector<HMENU> pending;
    for (const Item& it : m->items())
      if (it.sub)
        pending.push_back(it.sub);
    // Each menu once: a submenu may stand in two places.
    std::vector<HMENU> seen;
    while (!pending.empty()) {
      HMENU h = pending.back();
      pending.pop_back();
      if (std::find(seen.begin(), seen.end(), h) != seen.end())
        continue;
      seen.push_back(h);
      // A handle whose menu is gone is passed over, and the call still succeeds.
      if (std::shared_ptr<Menu> sub = findQuiet(h)) {
        apply(*sub);
        for (const Item& it : sub->items())
          if (it.sub)
            pending.push_back(it.sub);
      }
    }
  }
  return TRUE;
}

BOOL GetMenuInfo(HMENU handle, LPMENUINFO info) {
  std::lock_guard guard(lock());
  std::shared_ptr<Menu> m = findForInfo(handle, info);
  if (!m)
    return FALSE;
  // Only the fields asked for in the mask are written; the rest of the caller's record stays as it
  // was.
  if (info->fMask & MIM_STYLE)
    info->dwStyle = m->style;
  if (info->fMask & MIM_MENUDATA)
    info->dwMenuData = m->data;
  return TRUE;
}
