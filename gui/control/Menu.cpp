// Menu: command ids, the program-wide command map, the native calls and the pending popup.
#include "gui/control/Menu.h"

#include "base/Assert.h"
#include "base/Debug.h"
#include "base/Text.h"
#include "base/Timer.h"
#include "base/Utf.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/window/IWindow.h"

namespace {

constexpr unsigned menuLastCommandId = 0xFFFF;

struct MenuCommandIds {
  // The id handed out last: the first item of a run gets 2.
  unsigned counter = 1;
  map<unsigned, unsigned> commandToItem;
};

MenuCommandIds& menuCommandIds() {
  // Never destroyed: menus kept by statics may forget their ids while the program ends.
  static auto* ids = new MenuCommandIds;
  return *ids;
}

struct MenuPendingPopup {
  ref_ptr<Timer> timer;
  ref_ptr<IMenu> menu;
  Point point;
  ref_ptr<EventListener> listener;
  int value = 0;
  // The request that queued it (not counted: its destruction clears this).
  PopupRequest* request = nullptr;
};

MenuPendingPopup& menuPendingPopup() {
  static auto* pending = new MenuPendingPopup;
  return *pending;
}

// The request whose menu is open now (not counted), or null.
PopupRequest*& menuShowingRequest() {
  static PopupRequest* showing = nullptr;
  return showing;
}

void dropPendingPopup() {
  MenuPendingPopup& pending = menuPendingPopup();
  ref_ptr<Timer> timer = std::move(pending.timer);
  ref_ptr<IMenu> menu = std::move(pending.menu);
  ref_ptr<EventListener> listener = std::move(pending.listener);
  pending.request = nullptr;
}

}  // namespace

unsigned itemIdOfCommand(unsigned commandId) {
  MenuCommandIds& ids = menuCommandIds();
  auto it = ids.commandToItem.find(commandId);
  return it == ids.commandToItem.end() ? 0 : it->value;
}

unsigned liveCommandIds() {
  return menuCommandIds().commandToItem.size();
}

void setNextCommandIdForTesting(unsigned next) {
  menuCommandIds().counter = next <= 1 ? menuLastCommandId : next - 1;
}

Menu::Menu() : handle_(CreatePopupMenu()) {
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE | MIM_APPLYTOSUBMENUS;
  info.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(handle_, &info);
}

Menu::~Menu() {
  // Every command id goes, also those of an item id that was used twice.
  MenuCommandIds& ids = menuCommandIds();
  for (unsigned command : commandIds_)
    ids.commandToItem.erase(command);
  if (handle_)
    DestroyMenu(handle_);
}

unsigned Menu::mapId(unsigned itemId) {
  MenuCommandIds& ids = menuCommandIds();
  // Ids still in use are passed over when the counter wraps: handing one out again would let a
  // popup report another menu's item, and forgetting either item would drop the other's entry.
  ZORV_ASSERT(ids.commandToItem.size() < menuLastCommandId);
  do {
    ids.counter = ids.counter >= menuLastCommandId ? 1 : ids.counter + 1;
  } while (ids.commandToItem.find(ids.counter) != ids.commandToItem.end());
  unsigned command = ids.counter;
  itemMap_[itemId] = command;
  ids.commandToItem[command] = itemId;
  commandIds_.insert(command);
  itemIds_.insert(itemId);
  return command;
}

unsigned Menu::commandIdOf(unsigned itemId) const {
  auto it = itemMap_.find(itemId);
  return it == itemMap_.end() ? 0 : it->value;
}

void Menu::forgetId(unsigned itemId) {
  unsigned command = commandIdOf(itemId);
  if (command != 0) {
    menuCommandIds().commandToItem.erase(command);
    commandIds_.erase(command);
  }
  itemMap_.erase(itemId);
  itemIds_.erase(itemId);
}

void Menu::append(MENUITEMINFOW& info) {
  info.cbSize = sizeof info;
  // Before command id 0, which no item has: at the end.
  InsertMenuItemW(handle_, 0, FALSE, &info);
  ++itemCount_;
}

void Menu::addItem(unsigned itemId, string const& text, bool checked) {
  WString wide(text);
  MENUITEMINFOW info{};
  info.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE;
  info.fType = MFT_STRING;
  info.fState = checked ? MFS_CHECKED : 0;
  info.wID = mapId(itemId);
  info.dwTypeData = const_cast<LPWSTR>(wide.c_str());
  info.cch = wide.length();
  append(info);
}

void Menu::addSubmenu(unsigned itemId, string const& text, IMenu* submenu, Bitmap* bitmap) {
  WString wide(text);
  MENUITEMINFOW info{};
  info.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_ID | MIIM_STATE | (bitmap ? MIIM_BITMAP : 0);
  info.wID = mapId(itemId);
  info.hSubMenu = submenu ? submenu->getHandle() : nullptr;
  info.dwTypeData = const_cast<LPWSTR>(wide.c_str());
  info.cch = wide.length();
  info.hbmpItem = bitmap ? bitmap->getHandle() : nullptr;
  append(info);
  submenus_.push_back(submenu);
}

void Menu::addImageItem(unsigned itemId, string const& text, Bitmap* bitmap) {
  WString wide(text);
  MENUITEMINFOW info{};
  info.fMask = MIIM_STRING | MIIM_BITMAP | MIIM_ID | MIIM_STATE;
  info.wID = mapId(itemId);
  info.dwTypeData = const_cast<LPWSTR>(wide.c_str());
  info.cch = wide.length();
  info.hbmpItem = bitmap ? bitmap->getHandle() : nullptr;
  append(info);
}

void Menu::addSeparator(unsigned itemId) {
  MENUITEMINFOW info{};
  info.fMask = MIIM_TYPE | MIIM_ID;
  info.fType = MFT_SEPARATOR;
  info.wID = mapId(itemId);
  append(info);
}

void Menu::setItemText(unsigned itemId, string const& text) {
  unsigned command = commandIdOf(itemId);
  if (command == 0)
    return;
  WString wide(text);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPWSTR>(wide.c_str());
  info.cch = wide.length();
  SetMenuItemInfoW(handle_, command, FALSE, &info);
}

void Menu::enableItem(unsigned itemId, bool on) {
  unsigned command = commandIdOf(itemId);
  if (command != 0)
    EnableMenuItem(handle_, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void Menu::checkItem(unsigned itemId, bool on) {
  unsigned command = commandIdOf(itemId);
  if (command == 0)
    return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  info.fState = on ? MFS_CHECKED : 0;
  SetMenuItemInfoW(handle_, command, FALSE, &info);
}

void Menu::deleteItem(unsigned itemId) {
  unsigned command = commandIdOf(itemId);
  if (command == 0)
    return;
  DeleteMenu(handle_, command, MF_BYCOMMAND);
  forgetId(itemId);
  --itemCount_;
}

void Menu::clear() {
  int count = GetMenuItemCount(handle_);
  if (count == -1)
    return;
  for (int i = count - 1; i >= 0; --i)
    DeleteMenu(handle_, UINT(i), MF_BYPOSITION);
  set<unsigned> items = itemIds_;
  for (unsigned item : items)
    forgetId(item);
  itemCount_ = 0;
  submenus_.clear();
}

bool Menu::hasItem(unsigned commandId) const {
  if (commandIds_.find(commandId) != commandIds_.end())
    return true;
  // A submenu's entry is chosen through the menu it hangs from: the popup answers its command,
  // and without this every entry of a submenu read as a dismissal.
  for (ref_ptr<IMenu> const& sub : submenus_) {
    if (sub && sub->hasItem(commandId))
      return true;
  }
  return false;
}

unsigned Menu::trackPopup(Point screenPoint, unsigned* commandId) {
  // A popup may outlive the reference its caller held: the menu stays until the choice is read.
  ref_ptr<Menu> hold = this;
  IWindow* top = getTopWindow();
  HWND owner = top ? top->getHandle() : nullptr;
  // A program without a top window yet (a tool, a test) lends the menu its active window: the
  // platform shows no menu without an owner, and every choice would read as a dismissal.
  if (!owner)
    owner = GetActiveWindow();
  // A menu ends whatever capture there was, as on Win32: the window system hands a capture held
  // before the menu back afterwards, and a widget that held it (a hovered title, a pressed
  // button) then took every click meant for the window under the pointer.
  if (GetCapture())
    ReleaseCapture();
  auto command = unsigned(TrackPopupMenuEx(handle_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VERTICAL,
                                           screenPoint.x, screenPoint.y, owner, nullptr));
  if (commandId)
    *commandId = command;
  // Only this menu's own commands and its submenus' count: a stale id answers no item.
  return command != 0 && hasItem(command) ? itemIdOfCommand(command) : 0;
}

Menu* createPopupMenu() {
  return new Menu;
}

PopupRequest::~PopupRequest() {
  cancelPendingPopup(this);
}

PopupRequest* showPopupMenu(IMenu* menu, EventListener* listener, Point screenPoint, int value) {
  auto* request = new PopupRequest(listener);
  if (screenPoint.x == 0 && screenPoint.y == 0) {
    POINT cursor{};
    GetCursorPos(&cursor);
    screenPoint = Point{cursor.x, cursor.y};
  }
  debugLog(formatString("sm:%s\n", getBacktrace(100).c_str()));
  dropPendingPopup();
  MenuPendingPopup& pending = menuPendingPopup();
  pending.menu = menu;
  pending.point = screenPoint;
  pending.listener = listener;
  pending.value = value;
  pending.request = request;
  pending.timer = new Timer(0, [] { runPendingPopup(); });
  return request;
}

void runPendingPopup() {
  MenuPendingPopup& pending = menuPendingPopup();
  if (!pending.menu || !pending.listener)
    return;
  // Taken out before the menu shows: a popup queued from inside the menu's loop waits for its own
  // turn, and a cancellation meanwhile must reach the popup being shown.
  ref_ptr<IMenu> menu = std::move(pending.menu);
  ref_ptr<EventListener> listener = std::move(pending.listener);
  ref_ptr<Timer> timer = std::move(pending.timer);
  Point point = pending.point;
  int value = pending.value;
  PopupRequest* request = pending.request;
  pending.request = nullptr;
  PopupRequest*& showing = menuShowingRequest();
  showing = request;
  unsigned command = 0;
  unsigned item = menu->trackPopup(point, &command);
  // A request that went while its menu was open (its owner with it) is told nothing.
  if (showing != request)
    return;
  showing = nullptr;
  MenuEvent event(item, command, value);
  listener->onEvent(&event);
}

void cancelPendingPopup(PopupRequest* request) {
  if (!request)
    return;
  MenuPendingPopup& pending = menuPendingPopup();
  PopupRequest*& showing = menuShowingRequest();
  if (pending.request == request) {
    debugLog(formatString("cm:%s\n", getBacktrace(100).c_str()));
    dropPendingPopup();
  } else if (showing == request) {
    debugLog(formatString("cm:%s\n", getBacktrace(100).c_str()));
    showing = nullptr;
  }
}

bool popupPending() {
  return menuPendingPopup().menu;
}

IMenu* pendingPopupMenu() {
  return menuPendingPopup().menu;
}

PopupRequest* pendingPopupRequest() {
  return menuPendingPopup().request;
}

Point pendingPopupPoint() {
  return menuPendingPopup().menu ? menuPendingPopup().point : Point{};
}
