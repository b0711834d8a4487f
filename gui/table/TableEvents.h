// The events a table fires: row events (activation, click, drag, row drop), the context menu
// being filled, and registered keys.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "common/object/BaseObject.h"

class IMenu;

struct TableEvent : IEvent {
  TableEvent(BaseObject* o, int c, int e) : object(o), column(c), extra(e) {}
  BaseObject* object;  // may be null
  int column;          // user column index, or -1
  int extra;
};

// Fired while a context menu is built: listeners add their items to the menu.
struct TableMenuEvent : IEvent {
  TableMenuEvent(IMenu* m, BaseObject* o, int c) : menu(m), object(o), column(c) {}
  IMenu* menu;
  BaseObject* object;  // the row under the pointer, or null
  int column;
};

struct TableKeyEvent : IEvent {
  TableKeyEvent(uint32_t t, int k) : tag(t), key(k) {}
  uint32_t tag;
  int key;
};
