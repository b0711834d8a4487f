// Menu: a native popup menu whose items carry the caller's own ids. Native command ids are one
// program-wide 16-bit space, so every item gets a fresh command id and the program-wide command
// map turns a chosen command back into the caller's item id. A popup is shown modally with
// trackPopup, or later from a zero-delay timer with showPopupMenu, which tells a listener the
// choice as a MenuEvent and can be cancelled until it shows.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/draw/Bitmap.h"
#include "gui/draw/Geometry.h"
#include "platform/Win32.h"
#include "platform/WinMenu.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class IMenu : public IBase {
 public:
  virtual HMENU getHandle() const = 0;
  // Each add appends at the end; an item id should be used once per menu.
  virtual void addItem(unsigned itemId, string const& text, bool checked) = 0;
  // Keeps a reference to the submenu; the bitmap may be null.
  virtual void addSubmenu(unsigned itemId, string const& text, IMenu* submenu, Bitmap* bitmap) = 0;
  virtual void addImageItem(unsigned itemId, string const& text, Bitmap* bitmap) = 0;
  virtual void addSeparator(unsigned itemId) = 0;
  virtual void setItemText(unsigned itemId, string const& text) = 0;
  virtual void enableItem(unsigned itemId, bool on) = 0;
  virtual void checkItem(unsigned itemId, bool on) = 0;
  virtual void deleteItem(unsigned itemId) = 0;
  virtual void clear() = 0;
  virtual int getItemCount() const = 0;
  // Whether the command id (not an item id) is one of this menu's items or of its submenus'.
  virtual bool hasItem(unsigned commandId) const = 0;
  // Shows the popup at the screen point until a choice or a dismissal; answers the chosen item
  // id, 0 when dismissed. The command id goes to `commandId` when given (0 when dismissed).
  virtual unsigned trackPopup(Point screenPoint, unsigned* commandId) = 0;
};

class Menu final : public RefCountedAs<IMenu> {
 public:
  Menu();
  Menu(Menu const&) = delete;
  Menu& operator=(Menu const&) = delete;

  HMENU getHandle() const override { return handle_; }
  void addItem(unsigned itemId, string const& text, bool checked) override;
  void addSubmenu(unsigned itemId, string const& text, IMenu* submenu, Bitmap* bitmap) override;
  void addImageItem(unsigned itemId, string const& text, Bitmap* bitmap) override;
  void addSeparator(unsigned itemId) override;
  void setItemText(unsigned itemId, string const& text) override;
  void enableItem(unsigned itemId, bool on) override;
  void checkItem(unsigned itemId, bool on) override;
  void deleteItem(unsigned itemId) override;
  void clear() override;
  int getItemCount() const override { return itemCount_; }
  bool hasItem(unsigned commandId) const override;
  unsigned trackPopup(Point screenPoint, unsigned* commandId) override;

  // Takes a fresh command id for the item and records both directions.
  unsigned mapId(unsigned itemId);
  // Drops the item's command id from both maps; an unknown item changes nothing.
  void forgetId(unsigned itemId);
  // The item's command id, 0 when the menu has no such item.
  unsigned commandIdOf(unsigned itemId) const;

 private:
  ~Menu() override;
  // Inserts the described item at the end.
  void append(MENUITEMINFOW& info);

  HMENU handle_;
  int itemCount_ = 0;
  map<unsigned, unsigned> itemMap_;
  set<unsigned> commandIds_;
  set<unsigned> itemIds_;
  vector<ref_ptr<IMenu>> submenus_;
};

// A new Menu (count 0) over a new native popup menu whose checks and bitmaps share one column.
[[nodiscard]] Menu* createPopupMenu();

// The caller's item id of a live command id, 0 for one no live item has (forgotten included).
unsigned itemIdOfCommand(unsigned commandId);
// Live command ids in all menus (for tests).
unsigned liveCommandIds();
// Sets where the next command id is taken from (for tests of the wrap).
void setNextCommandIdForTesting(unsigned next);

// What a listener of showPopupMenu is told: 0 as item and command id when the menu was
// dismissed, which every caller ignores.
class MenuEvent : public IEvent {
 public:
  MenuEvent(unsigned itemId, unsigned commandId, int value)
      : itemId_(itemId), commandId_(commandId), value_(value) {}
  unsigned getItemId() const { return itemId_; }
  unsigned getCommandId() const { return commandId_; }
  int getValue() const { return value_; }

 private:
  unsigned itemId_;
  unsigned commandId_;
  int value_;
};

// The handle of a queued popup: destroying it before the popup shows cancels it; afterwards it
// does nothing.
class PopupRequest final : public RefCountedAs<IBase> {
 public:
  explicit PopupRequest(EventListener* listener) : listener_(listener) {}
  EventListener* listener() const { return listener_; }

 private:
  ~PopupRequest() override;
  ref_ptr<EventListener> listener_;
};

// Queues the menu to pop up at the screen point ((0, 0): where the cursor is now) once the loop
// is idle; the latest call wins. The request is new, count 0.
[[nodiscard]] PopupRequest* showPopupMenu(IMenu* menu, EventListener* listener, Point screenPoint, int value);
// The timer's work: shows the pending menu and tells its listener.
void runPendingPopup();
// Drops the pending popup of this request, if it is still waiting.
void cancelPendingPopup(PopupRequest* request);
// The waiting popup's menu, request and point (for tests); null and (0, 0) when none waits.
bool popupPending();
IMenu* pendingPopupMenu();
PopupRequest* pendingPopupRequest();
Point pendingPopupPoint();
