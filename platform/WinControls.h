// The standard controls' side of the window system: the EDIT control's styles, messages and
// notifications, the clipboard messages every text control answers, and the dialog codes that
// controls give WM_GETDLGCODE. Names and numbers are Win32's, because callers store and compare them.
#pragma once

#include "platform/WinUser.h"

// ---- EDIT styles ------------------------------------------------------------------------------
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// ---- EDIT messages ----------------------------------------------------------------------------
// EM_GETSEL: wParam and lParam (DWORD*, may be null) get the start and the end; the answer packs
// both. EM_SETSEL (start, end): (0, -1) selects everything, a start of -1 removes the selection.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
// EM_LINESCROLL (characters, lines): scrolls a multi-line edit by whole lines.
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
// EM_SETPASSWORDCHAR (character): 0 shows the text as typed and ends the password style.
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
// EM_SETREADONLY (flag): sets or clears ES_READONLY in the window's style.
inline constexpr UINT EM_SETREADONLY = 0x00CF;
// EM_POSFROMCHAR (index): the client point of the character's top-left corner, x low, y high;
// -1 past the end of the text.
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;
// Redo, as the toolkit's dialog keys send it to a top-level window (WM_USER + 84).
inline constexpr UINT EM_REDO = 0x0454;

// ---- Clipboard messages of text controls -------------------------------------------------------
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

// ---- EDIT notifications (HIWORD of WM_COMMAND's wParam) ---------------------------------------
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;

// ---- Dialog codes (answers to WM_GETDLGCODE) ---------------------------------------------------
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;
