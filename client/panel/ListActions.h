// The standard actions of a list panel as data: which toolbar buttons, keys and row menu items a
// set of feature bits gives, which key presses act, and the moves a row drop sends. ListPanel
// builds its toolbar and menus from these; the tests read them as tables.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

namespace listactions {

// Feature bits of a list panel.
enum Feature : uint32_t {
  ManualOrder = 0x1,
  CanAdd = 0x2,
  CanOpen = 0x4,
  CanRemove = 0x8,
  CanMove = 0x10,
  CanEnable = 0x20,
  HasNotes = 0x40,
  OpenAll = 0x80,
  NoCopyPaste = 0x400,
  NoFlagColumn = 0x800,
};
inline constexpr uint32_t defaultFeatures = CanAdd | CanOpen | CanRemove | HasNotes | OpenAll;

// Toolbar item and row menu command ids.
enum Command : int {
  AddCommand = 100,
  RemoveCommand = 101,
  CopyCommand = 102,
  PasteCommand = 103,
  EnableSeparator = 104,
  EnableCommand = 105,
  DisableCommand = 106,
  NotesSeparator = 107,
  SettingsCommand = 108,
  NotesCommand = 109,
};

struct Button {
  int id;
  char const* text;  // the tooltip; empty for a separator
  int image;         // bitmap of the enabled state, 0 for none
  int disabledImage;
  // Enabled only while rows are selected ("Add" and "Paste" follow rules of their own).
  bool needsSelection;
};

// The toolbar items the features give, in order. "Copy" and "Paste" need both adding and
// removing and a collection; a separator stands only after an earlier button.
vector<Button> buttons(uint32_t features, bool hasCollection);

struct Key {
  int virtualKey;
  int command;
  // Acts only while Ctrl is held: a letter typed into the table must not change the server.
  bool needsCtrl;
  // Asks before it acts, whatever the server configuration says.
  bool alwaysAsks;
};

// The keys bound to the buttons present. Ctrl+A stays the table's select-all, so no letter adds;
// Insert adds. R, D, E, C and V act with Ctrl only, Delete always asks.
vector<Key> keys(uint32_t features, bool hasCollection);

// Whether a bound key's press acts, given whether Ctrl was held.
inline bool keyActs(Key const& key, bool ctrlHeld) {
  return !key.needsCtrl || ctrlHeld;
}

// The row menu's items in order: "Notes" (with a row object), "Add", then with a row object
// "Settings", "Remove" and "Enable" or "Disable" by the object's state.
vector<int> rowMenu(uint32_t features, bool hasRowObject, bool rowEnabled);
char const* commandText(int command);
// The row menu bitmap of a command, 0 for none.
int commandBitmap(int command);

struct Move {
  uint32_t id;
  uint32_t before;  // the object it is to stand before
};

// The moves of a drop of the selected rows (in selection order) on the target row: from the
// last selected to the first, each before the one placed just before it, so the selection ends
// up in its order just before the target. The target itself, if selected, is not moved.
vector<Move> dropMoves(vector<uint32_t> const& selected, uint32_t target);

}  // namespace listactions
