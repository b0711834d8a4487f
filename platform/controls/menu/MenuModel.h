// Menus as the window system keeps them (internal): the items of each menu, behind handles of
// their own that are never given out twice.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinMenu.h"

namespace platform::menu {

struct Item {
  UINT type = MFT_STRING;  // MFT_SEPARATOR, MFT_BITMAP
  UINT state = 0;          // MFS_GRAYED, MFS_CHECKED
  UINT id = 0;
  HMENU sub = nullptr;
  std::u16string text;
  HBITMAP bitmap = nullptr;
  ULONG_PTR data = 0;
  bool separator() const { return type & MFT_SEPARATOR; }
  bool grayed() const { return state & MFS_GRAYED; }
};

struct Menu {
  // The items, shared with the levels of a menu that shows them: a level sees them as they stood
  // when it opened without copying them (a long menu would copy thousands of strings each time it
  // opens), and a change made while a level holds them copies them first.
  std::shared_ptr<std::vector<Item>> list = std::make_shared<std::vector<Item>>();
  const std::vector<Item>& items() const { return *list; }
  std::vector<Item>& editItems() {
    if (list.use_count() > 1)
      list = std::make_shared<std::vector<Item>>(*list);
    return *list;
  }
  DWORD style = 0;  // MNS_CHECKORBMP
  ULONG_PTR data = 0;
};

// All menu records are guarded by one lock: menus are built and shown by the GUI thread, and
// the lock keeps another thread's call from tearing an item list.
std::mutex& lock();
std::shared_ptr<Menu> find(HMENU handle);  // sets ERROR_INVALID_MENU_HANDLE when not a menu

}  // namespace platform::menu
