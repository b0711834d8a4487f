// The COMBOBOX control (internal): one record per combo window, kept in its extra bytes and
// shared by its procedure (ComboBox.cpp), its dropped list (ComboList.cpp) and its painting
// (ComboPaint.cpp).
//
// The window is the field alone: the height a caller gives is kept as the room of the dropped
// list, so that a combo placed above other controls never covers them while closed. The list
// is a popup of its own that holds the pointer capture and the display's input grab while it
// shows, so that a press anywhere on the screen closes it.
#pragma once

#include "platform/Win32.h"
#include "platform/controls/combo/ComboRows.h"

namespace platform {

struct ComboState {
  HWND hwnd = nullptr;
  HWND edit = nullptr;  // the child EDIT of CBS_DROPDOWN; null for CBS_DROPDOWNLIST
  HWND list = nullptr;  // the dropped list's popup, made at the first drop
  ComboRows rows;
  HFONT font = nullptr;
  int textHeight = 0;           // the font's line height
  int fieldHeight = 0;          // the field's item height (CB_SETITEMHEIGHT -1)
  int rowHeight = 0;            // the list's row height (CB_SETITEMHEIGHT 0)
  bool fieldHeightSet = false;  // set by the caller: a new font keeps it
  bool rowHeightSet = false;
  int askedHeight = 0;         // the window height the caller gave: field and list room
  bool listScrollBar = false;  // WS_VSCROLL was asked for; the list has it, never the field
  bool extendedUI = false;
  bool dropped = false;
  bool closing = false;        // the list is being hidden: its capture loss is expected
  bool listScrolling = false;  // the list's scroll bar is tracking the pointer
  bool openedByPress = false;  // the button that dropped the list is still down
  bool eatingRelease = false;  // closed by a press outside: the hidden list keeps the capture
                               // and the grab until that button comes up
  bool grabbed = false;        // the display holds the pointer and the keyboard for the list
  bool focused = false;
  bool redrawOff = false;
  bool settingEdit = false;   // the edit's EN_CHANGE comes from us, not from typing
  int hot = ComboRows::none;  // the list's highlighted row while dropped
  int visibleRows = 1;
  bool sizingSelf = false;  // our own resize of the window: not the caller's height
};

ComboState* comboStateOf(HWND combo);
DWORD comboKind(const ComboState& s);  // CBS_DROPDOWN or CBS_DROPDOWNLIST
bool isOwnerDraw(const ComboState& s);
// The field window's height: the field's item height and the borders.
int comboFieldWindowHeight(const ComboState& s);
// Client rectangles of the field's item (text or owner drawing) and of the drop button.
RECT comboItemRect(const ComboState& s);
RECT comboButtonRect(const ComboState& s);
void paintComboField(ComboState& s, HDC dc);

// The dropped list (ComboList.cpp).
void openComboList(ComboState& s);
// Hides the list; with `commit` the highlighted row becomes the selection and the parent is told.
// The parent may destroy the combo there: nothing may touch `s` afterwards. With `eatRelease`
// the list keeps the capture until the pressed button comes up.
void closeComboList(ComboState& s, bool commit, bool eatRelease = false);
void comboListChanged(ComboState& s);  // rows, heights or the top row changed while dropped
void moveComboHot(ComboState& s, int row);
void destroyComboList(ComboState& s);
// Makes `row` the selection as the user's choice: the edit's text follows, and the parent hears
// CBN_SELCHANGE, then CBN_SELENDOK, from the dropped list; CBN_SELENDOK first for keys while the
// list is closed (`closed`), as Win32 tells them. Nothing may touch `s` afterwards.
void commitComboRow(ComboState& s, int row, bool closed = false);
void sendComboNotify(HWND combo, WORD code);
// Asks the combo's parent for the colours of a part (WM_CTLCOLOR*), with the default's answer.
HBRUSH comboColours(HWND combo, UINT message, HDC dc, HWND from);
void installComboListClass();

}  // namespace platform
