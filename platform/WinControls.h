// The standard controls' side of the window system: the styles, messages and notifications of
// EDIT, BUTTON, COMBOBOX and the trackbar, the records they send their parent, the clipboard
// messages every text control answers, and the dialog codes that controls give WM_GETDLGCODE.
// Names and numbers are Win32's, because callers store and compare them.
#pragma once

#include "platform/WinNotify.h"
#include "platform/WinUser.h"

// ---- EDIT styles ------------------------------------------------------------------------------
inline constexpr DWORD ES_LEFT = 0x0000;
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
// both. EM_SETSEL (start, end): (0, -1) selects everything, a start of -1 removes the selection;
// answers TRUE.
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
// -1 past the last character (a multi-line edit also answers its text's end).
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;
// Not an EDIT message (the number is WM_USER + 84, a rich edit's): the toolkit's dialog keys send
// it for Ctrl+Y to a top-level window, whose own procedure redoes. The EDIT control ignores it.
inline constexpr UINT EM_REDO = 0x0454;

// ---- Clipboard messages of text controls -------------------------------------------------------
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

// ---- EDIT notifications (HIWORD of WM_COMMAND's wParam) ---------------------------------------
// EN_UPDATE comes once a change is laid out and before it shows, EN_CHANGE after the repaint.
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

// ---- BUTTON styles, messages and notifications -------------------------------------------------
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
// BM_GETCHECK answers BST_*; BM_SETCHECK (state) sends the parent nothing, does nothing to a
// push button, and gives a radio button WS_TABSTOP when it checks it (takes it when it unchecks).
// WM_GETDLGCODE answers DLGC_BUTTON with DLGC_RADIOBUTTON, DLGC_UNDEFPUSHBUTTON or
// DLGC_DEFPUSHBUTTON as the type is.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr WPARAM BST_UNCHECKED = 0x0000;
inline constexpr WPARAM BST_CHECKED = 0x0001;
inline constexpr WORD BN_CLICKED = 0;

// ---- COMBOBOX styles ---------------------------------------------------------------------------
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
// Accepted and ignored: rows stay where they are inserted (callers keep their own order beside
// the rows, and a list that re-sorted would put the two out of step).
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;

// ---- COMBOBOX messages -------------------------------------------------------------------------
// CB_GETEDITSEL (DWORD* start, DWORD* end), either may be null; the answer packs both.
inline constexpr UINT CB_GETEDITSEL = 0x0140;
// CB_SETEDITSEL (0, MAKELPARAM(start, end)): a start of -1 removes the selection.
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
// CB_SETITEMHEIGHT (-1: the field, 0: the rows; height); CB_GETITEMHEIGHT (the same index).
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
// With the extended interface Down opens the list and F4 does nothing.
inline constexpr UINT CB_SETEXTENDEDUI = 0x0155;
inline constexpr UINT CB_GETEXTENDEDUI = 0x0156;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_GETTOPINDEX = 0x015B;
inline constexpr UINT CB_SETTOPINDEX = 0x015C;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;

// ---- COMBOBOX notifications (HIWORD of WM_COMMAND's wParam) ------------------------------------
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_SELENDOK = 9;

// ---- Owner drawing (WM_DRAWITEM) ---------------------------------------------------------------
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the field, not a row of the list

// ---- Trackbar styles, messages and notifications -------------------------------------------------
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
// TBM_SETPOS (redraw, position): clamped to the range.
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
// TBM_SETRANGE (redraw, MAKELPARAM(minimum, maximum)): 16-bit ends.
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
// TBM_SETPAGESIZE (0, size): answers the old size; -1 restores the default (a fifth of the
// range, which follows TBM_SETRANGE; a size set here survives it).
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
inline constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;
// The user's moves reach the parent as WM_HSCROLL: the code in LOWORD(wParam), the position in
// HIWORD(wParam) for TB_THUMBTRACK and TB_THUMBPOSITION, the trackbar's handle in lParam (which
// tells it from the parent's own scroll bar, whose lParam is null).
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// ---- Common notifications (NMHDR.code of WM_NOTIFY) --------------------------------------------
inline constexpr UINT NM_CUSTOMDRAW = UINT(-12);
inline constexpr UINT NM_RELEASEDCAPTURE = UINT(-16);

// The record of NM_CUSTOMDRAW: a trackbar sends one at the start of every paint.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;
inline constexpr DWORD CDDS_PREPAINT = 0x0001;
inline constexpr LRESULT CDRF_DODEFAULT = 0x0000;
